; Die eigenen deutschen Texte des Installationsprogramms (den Rest bringen NSIS und seine Modern UI mit).
LangString SectionProgram ${LANG_GERMAN} "Vexelto"
LangString SectionPath ${LANG_GERMAN} "vexelto-cli in den PATH aufnehmen"
LangString PathAdded ${LANG_GERMAN} "Der Programmordner wurde in Ihren PATH aufgenommen."
LangString PathAlreadyThere ${LANG_GERMAN} "Der Programmordner steht bereits in Ihrem PATH."
LangString PathNotEditable ${LANG_GERMAN} "Ihre PATH-Variable ist zu lang oder von unerwarteter Art, um sie sicher zu ändern; sie blieb unverändert. Nehmen Sie den Ordner $INSTDIR bei Bedarf selbst auf oder heraus."
