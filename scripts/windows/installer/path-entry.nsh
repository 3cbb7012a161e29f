; The installation folder on the user's PATH (HKCU\Environment, value Path), and off
; it again. The uninstall entry remembers the folder as PathEntry only when the
; installer added it, so a folder the user had put there before stays.
;
; NSIS strings hold NSIS_MAX_STRLEN characters: a longer Path would come back cut
; short, and writing it back would lose the user's entries. Such a Path, or a value
; that is no string, is left alone with a message.

!define PATH_HKCU -2147483647     ; HKEY_CURRENT_USER, as the sign-extended handle
!define RRF_ANY_TYPE_UNEXPANDED 0x1000ffff   ; RRF_RT_ANY | RRF_NOEXPAND
!define REG_SZ 1
!define REG_EXPAND_SZ 2

; PathValueInfo: the type of the user's Path value into $R2 (0 when there is none)
; and its length in characters into $R3.
!macro PATH_VALUE_INFO_FUNCTION PREFIX
Function ${PREFIX}PathValueInfo
  System::Call 'advapi32::RegGetValueW(p ${PATH_HKCU}, w "${ENVIRONMENT_KEY}", w "Path", i ${RRF_ANY_TYPE_UNEXPANDED}, *i .r12, p 0, *i .r13) i .r14'
  ${If} $R4 <> 0
    StrCpy $R2 0
    StrCpy $R3 0
  ${Else}
    IntOp $R3 $R3 / 2   ; bytes with the closing zero to characters
    ${If} $R3 > 0
      IntOp $R3 $R3 - 1
    ${EndIf}
  ${EndIf}
FunctionEnd
!macroend
!insertmacro PATH_VALUE_INFO_FUNCTION ""
!insertmacro PATH_VALUE_INFO_FUNCTION "un."

; Reads the Path value into $R1 and its type into $R2 (REG_EXPAND_SZ for a missing
; value). Jumps to LABEL with a message when the value, grown by EXTRA characters,
; cannot be edited.
!macro READ_PATH_VALUE PREFIX EXTRA LABEL
  Call ${PREFIX}PathValueInfo
  IntOp $R3 $R3 + ${EXTRA}
  ${If} $R2 == 0
    StrCpy $R1 ""
    StrCpy $R2 ${REG_EXPAND_SZ}
  ${ElseIf} $R2 <> ${REG_SZ}
  ${AndIf} $R2 <> ${REG_EXPAND_SZ}
    MessageBox MB_ICONEXCLAMATION|MB_OK "$(PathNotEditable)" /SD IDOK
    Goto ${LABEL}
  ${ElseIf} $R3 >= ${NSIS_MAX_STRLEN}
    MessageBox MB_ICONEXCLAMATION|MB_OK "$(PathNotEditable)" /SD IDOK
    Goto ${LABEL}
  ${Else}
    ReadRegStr $R1 HKCU "${ENVIRONMENT_KEY}" "Path"
  ${EndIf}
!macroend

!macro WRITE_PATH_VALUE
  ${If} $R1 == ""
    DeleteRegValue HKCU "${ENVIRONMENT_KEY}" "Path"
  ${ElseIf} $R2 = ${REG_SZ}
    WriteRegStr HKCU "${ENVIRONMENT_KEY}" "Path" $R1
  ${Else}
    WriteRegExpandStr HKCU "${ENVIRONMENT_KEY}" "Path" $R1
  ${EndIf}
  ; Programs started from Explorer from now on see the new PATH.
  SendMessage ${HWND_BROADCAST} ${WM_SETTINGCHANGE} 0 "STR:Environment" /TIMEOUT=5000
!macroend

; Splits $R1 at its first ";": $R4 the first entry, $R1 the rest, $R5 1 when there
; was a ";" (so one more entry follows, perhaps empty), else 0.
!macro NEXT_PATH_ENTRY_FUNCTION PREFIX
Function ${PREFIX}NextPathEntry
  Push $0
  Push $1
  StrCpy $0 0
  ${Do}
    StrCpy $1 $R1 1 $0
    ${If} $1 == ""
      StrCpy $R4 $R1
      StrCpy $R1 ""
      StrCpy $R5 0
      ${Break}
    ${ElseIf} $1 == ";"
      StrCpy $R4 $R1 $0
      IntOp $0 $0 + 1
      StrCpy $R1 $R1 "" $0
      StrCpy $R5 1
      ${Break}
    ${EndIf}
    IntOp $0 $0 + 1
  ${Loop}
  Pop $1
  Pop $0
FunctionEnd
!macroend
!insertmacro NEXT_PATH_ENTRY_FUNCTION ""
!insertmacro NEXT_PATH_ENTRY_FUNCTION "un."

; $R0: the folder. Appends it to the user's Path unless an entry names it already.
Function AddPathEntryOf
  StrLen $R8 $R0
  IntOp $R8 $R8 + 1
  !insertmacro READ_PATH_VALUE "" $R8 add_done
  ; Already there (Windows compares folders without regard to case, as StrCmp does)?
  StrCpy $R6 $R1
  ${Do}
    Call NextPathEntry
    ${If} $R4 == $R0
      DetailPrint "$(PathAlreadyThere)"
      StrCpy $R1 $R6
      Goto add_done
    ${EndIf}
  ${LoopWhile} $R5 = 1
  StrCpy $R1 $R6
  ; Always a ";" of its own, even after one the user left at the end, so that the
  ; uninstaller, taking the entry and one ";" away, gives back the value as it was.
  ${If} $R1 == ""
    StrCpy $R1 $R0
  ${Else}
    StrCpy $R1 "$R1;$R0"
  ${EndIf}
  !insertmacro WRITE_PATH_VALUE
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "PathEntry" $R0
  DetailPrint "$(PathAdded)"
  add_done:
FunctionEnd

!macro AddPathEntry FOLDER
  StrCpy $R0 "${FOLDER}"
  Call AddPathEntryOf
!macroend

; Takes the remembered folder off the user's Path: every entry equal to it goes, with
; one ";" each; the other entries stay as they were, in their order.
Function un.RemovePathEntry
  ReadRegStr $R0 SHCTX "${UNINSTALL_KEY}" "PathEntry"
  StrCmp $R0 "" remove_done
  !insertmacro READ_PATH_VALUE "un." 0 remove_done
  StrCpy $R7 ""   ; the entries kept
  StrCpy $R8 0    ; entries kept so far
  StrCpy $R9 0    ; entries removed
  ${Do}
    Call un.NextPathEntry
    ${If} $R4 == $R0
      IntOp $R9 $R9 + 1
    ${Else}
      ${If} $R8 = 0
        StrCpy $R7 $R4
      ${Else}
        StrCpy $R7 "$R7;$R4"
      ${EndIf}
      IntOp $R8 $R8 + 1
    ${EndIf}
  ${LoopWhile} $R5 = 1
  ${If} $R9 > 0
    StrCpy $R1 $R7
    !insertmacro WRITE_PATH_VALUE
  ${EndIf}
  remove_done:
FunctionEnd

!macro RemovePathEntry
  Call un.RemovePathEntry
!macroend
