; The installer's own English texts (NSIS and its Modern UI bring the rest).
LangString SectionProgram ${LANG_ENGLISH} "Vexelto"
LangString SectionPath ${LANG_ENGLISH} "Add vexelto-cli to the PATH"
LangString PathAdded ${LANG_ENGLISH} "The program folder was added to your PATH."
LangString PathAlreadyThere ${LANG_ENGLISH} "The program folder is on your PATH already."
LangString PathNotEditable ${LANG_ENGLISH} "Your PATH variable is too long or of an unexpected kind to be changed safely, so it was left as it is. Add or remove the folder $INSTDIR yourself if you need to."
