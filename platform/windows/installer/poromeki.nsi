; The Windows installer of poromeki, in Japanese and English (NSIS, built by makensis from the
; cross build). It puts poromeki.scr and its tune ポロメキ.mid into the system folder of 32-bit
; programs (SysWOW64 on 64-bit Windows, System32 on 32-bit), makes it the installing user's
; screen saver on a first install (remembering the previous one), and registers an uninstaller
; that undoes both. The settings file (ポロメキ.ini in the Windows directory) belongs to the
; user: neither the installer nor the uninstaller touches it.
;
; makensis -INPUTCHARSET UTF8 -DVERSION=x.y.z -DSCR=poromeki.scr -DTUNE=tune.mid -DICON=icon.ico
;          -DOUTFILE=setup.exe poromeki.nsi
;
; Command line: /S silent; /NOACTIVATE leaves the current screen saver as it is (a reinstall or
; an upgrade always does). The uninstaller's quiet command line is registered as
; QuietUninstallString; it runs in place (_?=) so that its caller gets its exit code.
;
; Files in use: a running program's file can still be renamed, so an old copy in use moves aside
; under a temporary name and is deleted at the next restart, while the new one takes its place
; at once; a file held open without sharing is replaced or deleted at the next restart. The
; uninstall key names a version only once its files are on disk (after such a restart, the
; uninstaller's /REGISTER, run once by Windows, writes it).
;
; Exit codes of the installer and of the uninstaller run in place: 0 done; 3010 (the Windows
; code ERROR_SUCCESS_REBOOT_REQUIRED) done except what the next restart finishes; 1 cancelled
; by the user; 2 failed (a file could neither be written nor scheduled); 740 not an
; administrator.

Unicode true
ManifestDPIAware true
SetCompressor /SOLID lzma
RequestExecutionLevel admin

!include MUI2.nsh
!include LogicLib.nsh
!include x64.nsh
!include FileFunc.nsh

!ifndef VERSION | SCR | TUNE | ICON | OUTFILE
  !error "VERSION, SCR, TUNE, ICON and OUTFILE must be defined"
!endif

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\poromeki"
; Per user: the screen saver values from before poromeki was made the screen saver.
!define SAVED_KEY "Software\poromeki\Installer"
!define DESKTOP_KEY "Control Panel\Desktop"
!define RUNONCE_KEY "Software\Microsoft\Windows\CurrentVersion\RunOnce"
!define SPI_SETSCREENSAVEACTIVE 17
!define EXIT_FAILED 2
!define EXIT_RESTART 3010     ; ERROR_SUCCESS_REBOOT_REQUIRED
!define EXIT_NOT_ADMIN 740    ; ERROR_ELEVATION_REQUIRED
!define SYNCHRONIZE 0x00100000

Name "$(AppName)"
OutFile "${OUTFILE}"
; The uninstaller lives here; the screen saver itself goes to the system folder.
InstallDir "$PROGRAMFILES\poromeki"
BrandingText "Poromeki ${VERSION}"
VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=0 "ProductName" "Poromeki"
VIAddVersionKey /LANG=0 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "FileDescription" "Poromeki ${VERSION} setup"
VIAddVersionKey /LANG=0 "LegalCopyright" "Copyright (C) 2026 ポロメキ"

Var SystemFolder
; The screen saver's path as Windows keeps it in SCRNSAVE.EXE (the short form).
Var SaverPath
; "1" when a new file replaces an old one only at the next restart.
Var Pending
; The file a failure message names.
Var FailedFile
; SameBytes' two files and its answer.
Var CompareNew
Var CompareOld
Var CompareResult

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_LANGDLL_REGISTRY_ROOT HKLM
!define MUI_LANGDLL_REGISTRY_KEY "${UNINSTALL_KEY}"
!define MUI_LANGDLL_REGISTRY_VALUENAME "InstallerLanguage"
!define MUI_COMPONENTSPAGE_NODESC

!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "Japanese"
!insertmacro MUI_RESERVEFILE_LANGDLL

LangString AppName ${LANG_ENGLISH} "Poromeki"
LangString AppName ${LANG_JAPANESE} "ポロメキ"
LangString Publisher ${LANG_ENGLISH} "Poromeki"
LangString Publisher ${LANG_JAPANESE} "ポロメキ"
LangString SectionSaver ${LANG_ENGLISH} "Screen saver (poromeki.scr and its tune)"
LangString SectionSaver ${LANG_JAPANESE} "スクリーンセーバー (poromeki.scr と曲)"
LangString SectionActivate ${LANG_ENGLISH} "Make it the current screen saver"
LangString SectionActivate ${LANG_JAPANESE} "現在のスクリーンセーバーにする"
LangString NeedAdmin ${LANG_ENGLISH} "Installing Poromeki needs administrator rights."
LangString NeedAdmin ${LANG_JAPANESE} "ポロメキのインストールには管理者権限が必要です。"
LangString WriteFailed ${LANG_ENGLISH} "Could not write $FailedFile."
LangString WriteFailed ${LANG_JAPANESE} "$FailedFile を書き込めませんでした。"
LangString RemoveFailed ${LANG_ENGLISH} "Could not remove $FailedFile."
LangString RemoveFailed ${LANG_JAPANESE} "$FailedFile を削除できませんでした。"
LangString RestartInstall ${LANG_ENGLISH} "Some files were in use. Restart Windows to finish the installation."
LangString RestartInstall ${LANG_JAPANESE} "使用中のファイルがありました。Windows を再起動するとインストールが完了します。"
LangString RestartUninstall ${LANG_ENGLISH} "Some files were in use. Restart Windows to finish removing Poromeki."
LangString RestartUninstall ${LANG_JAPANESE} "使用中のファイルがありました。Windows を再起動するとアンインストールが完了します。"

; The system folder a 32-bit screen saver belongs in. The installer is a 32-bit program, to
; which Windows shows SysWOW64 under its own name.
!macro FindSystemFolder
  ${If} ${RunningX64}
    StrCpy $SystemFolder "$WINDIR\SysWOW64"
  ${Else}
    StrCpy $SystemFolder "$WINDIR\System32"
  ${EndIf}
  GetFullPathName /SHORT $SaverPath "$SystemFolder\poromeki.scr"
  ${If} $SaverPath == ""
    StrCpy $SaverPath "$SystemFolder\poromeki.scr"
  ${EndIf}
!macroend

!macro RequireAdmin
  UserInfo::GetAccountType
  Pop $0
  ${If} $0 != "Admin"
    MessageBox MB_ICONSTOP|MB_OK "$(NeedAdmin)" /SD IDOK
    SetErrorLevel ${EXIT_NOT_ADMIN}
    Quit
  ${EndIf}
!macroend

; Stops the run with exit code 2 after saying which file ($FailedFile) and what (MESSAGE).
!macro Fail MESSAGE
  MessageBox MB_ICONSTOP|MB_OK "${MESSAGE}" /SD IDOK
  SetErrorLevel ${EXIT_FAILED}
  Abort
!macroend

; RunOnce is read in the system's own view: on 64-bit Windows the 64-bit one.
!macro RunOnceView
  ${If} ${RunningX64}
    SetRegView 64
  ${EndIf}
!macroend

; A failure once some files may have changed: the key stops naming a version, so that it names
; none that is not on disk.
!macro FailMidway MESSAGE
  ReadRegStr $R9 HKLM "${UNINSTALL_KEY}" "UninstallString"
  ${If} $R9 != ""
    DeleteRegValue HKLM "${UNINSTALL_KEY}" "DisplayVersion"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "$(AppName)"
  ${EndIf}
  !insertmacro RunOnceView
  DeleteRegValue HKLM "${RUNONCE_KEY}" "poromeki"
  SetRegView 32
  !insertmacro Fail "${MESSAGE}"
!macroend

; RESULT = 1 when the screen saver path VALUE is poromeki.scr: its own name in any folder or
; case, or the short form of its path. Windows compares both without case, as StrCmp does.
!macro IsOurSaver VALUE RESULT
  StrCpy ${RESULT} 0
  ${If} ${VALUE} != ""
    ${GetFileName} ${VALUE} $R8
    ${If} $R8 == "poromeki.scr"
    ${OrIf} ${VALUE} == $SaverPath
    ${OrIf} ${VALUE} == "$SystemFolder\poromeki.scr"
      StrCpy ${RESULT} 1
    ${EndIf}
  ${EndIf}
!macroend

; A new copy that an earlier run left for the next restart (its path in the uninstall key's
; value NAME) is dropped: it is ours and nobody holds it, and the restart then renames nothing.
!macro DropWaitingCopy NAME
  ReadRegStr $R9 HKLM "${UNINSTALL_KEY}" "${NAME}"
  ${If} $R9 != ""
    Delete $R9
  ${EndIf}
  ${If} $R9 == ""
  ${OrIfNot} ${FileExists} $R9
    DeleteRegValue HKLM "${UNINSTALL_KEY}" "${NAME}"
  ${EndIf}
!macroend

; The new files go in all together or, when one of them is held, all together at the next
; restart: the files on disk are always one version's.
;
; FreePlace NEW TARGET ASIDE STATE: makes room for NEW (a temporary file beside TARGET). STATE:
; "free" (no old TARGET), "same" (the old one has NEW's very bytes: nothing to replace),
; "aside" (the old one renamed to ASIDE: even a running program's file can be renamed) or
; "held" (held open by a program that does not share the right to rename it).
!macro FreePlace NEW TARGET ASIDE STATE
  ${IfNot} ${FileExists} "${TARGET}"
    StrCpy ${STATE} "free"
  ${Else}
    StrCpy $CompareNew "${NEW}"
    StrCpy $CompareOld "${TARGET}"
    Call SameBytes
    StrCpy ${STATE} $CompareResult
    ${If} ${STATE} != "same"
      GetTempFileName ${ASIDE} "$SystemFolder"
      Delete ${ASIDE}
      ClearErrors
      Rename "${TARGET}" ${ASIDE}
      ${IfNot} ${Errors}
        StrCpy ${STATE} "aside"
      ${EndIf}
    ${EndIf}
  ${EndIf}
!macroend

; Puts NEW in place of TARGET now; the old copy moved aside is deleted, or at the next restart
; while it is in use.
!macro SwapNow NEW TARGET ASIDE STATE
  StrCpy $FailedFile "${TARGET}"
  ${If} ${STATE} == "same"
    Delete "${NEW}"
  ${Else}
    ClearErrors
    Rename "${NEW}" "${TARGET}"
    ${If} ${Errors}
      !insertmacro FailMidway "$(WriteFailed)"
    ${EndIf}
    ${If} ${STATE} == "aside"
      Delete /REBOOTOK ${ASIDE}
    ${EndIf}
  ${EndIf}
!macroend

; Leaves the old TARGET in place and has NEW replace it at the next restart; the uninstall key's
; value NAME keeps NEW's path until then.
!macro SwapAtRestart NEW TARGET ASIDE STATE NAME
  StrCpy $FailedFile "${TARGET}"
  ${If} ${STATE} == "aside"
    ClearErrors
    Rename ${ASIDE} "${TARGET}"
    ${If} ${Errors}
      !insertmacro FailMidway "$(WriteFailed)"
    ${EndIf}
  ${EndIf}
  ${If} ${STATE} == "same"
    Delete "${NEW}"
  ${ElseIf} ${STATE} == "free"
    !insertmacro SwapNow "${NEW}" "${TARGET}" "${ASIDE}" "${STATE}"
  ${Else}
    ClearErrors
    Rename /REBOOTOK "${NEW}" "${TARGET}"
    ${If} ${Errors}
      Delete "${NEW}"
      !insertmacro FailMidway "$(WriteFailed)"
    ${EndIf}
    WriteRegStr HKLM "${UNINSTALL_KEY}" "${NAME}" "${NEW}"
    StrCpy $Pending 1
  ${EndIf}
!macroend

; Removes FILE; in use, it moves aside (so that nothing is left under its name) and is deleted
; at the next restart; held open without sharing, it is deleted at the next restart.
!macro RemoveFile FILE
  StrCpy $FailedFile "${FILE}"
  Delete "${FILE}"
  ${If} ${FileExists} "${FILE}"
    GetTempFileName $R9 "$SystemFolder"
    Delete $R9
    ClearErrors
    Rename "${FILE}" $R9
    ${If} ${Errors}
      StrCpy $R9 "${FILE}"
    ${EndIf}
    ClearErrors
    Delete /REBOOTOK $R9
    ${If} ${Errors}
      !insertmacro Fail "$(RemoveFailed)"
    ${EndIf}
  ${EndIf}
!macroend

; The version in the installed-programs list, once the files on disk are this version's.
!macro RegisterVersion
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "$(AppName) ${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
!macroend

; $CompareResult = "same" when $CompareOld can be read and has the very bytes of $CompareNew,
; else "held".
Function SameBytes
  StrCpy $CompareResult "held"
  ClearErrors
  FileOpen $R0 $CompareNew r
  ${If} ${Errors}
    Return
  ${EndIf}
  FileOpen $R1 $CompareOld r
  ${If} ${Errors}
    FileClose $R0
    Return
  ${EndIf}
  FileSeek $R0 0 END $R2
  FileSeek $R1 0 END $R3
  ${If} $R2 == $R3
    FileSeek $R0 0 SET
    FileSeek $R1 0 SET
    StrCpy $CompareResult "same"
    ${Do}
      ClearErrors
      FileReadByte $R0 $R2
      ${If} ${Errors}
        ${ExitDo}
      ${EndIf}
      FileReadByte $R1 $R3
      ${If} ${Errors}
      ${OrIf} $R2 != $R3
        StrCpy $CompareResult "held"
        ${ExitDo}
      ${EndIf}
    ${Loop}
  ${EndIf}
  FileClose $R0
  FileClose $R1
FunctionEnd

Section "$(SectionSaver)" SecSaver
  SectionIn RO
  SetOverwrite on
  StrCpy $Pending ""

  ; Both new files first under temporary names beside their places, and the uninstaller, so
  ; that a failure to write them changes nothing.
  SetOutPath "$SystemFolder"
  StrCpy $FailedFile "$SystemFolder"
  ClearErrors
  GetTempFileName $3 "$SystemFolder"
  GetTempFileName $4 "$SystemFolder"
  ${If} ${Errors}
    !insertmacro Fail "$(WriteFailed)"
  ${EndIf}
  File "/oname=$3" "${SCR}"
  File "/oname=$4" "${TUNE}"
  ${If} ${Errors}
    Delete $3
    Delete $4
    !insertmacro Fail "$(WriteFailed)"
  ${EndIf}
  SetOutPath "$INSTDIR"
  StrCpy $FailedFile "$INSTDIR\uninstall.exe"
  ClearErrors
  WriteUninstaller "$INSTDIR\uninstall.exe"
  ${If} ${Errors}
    Delete $3
    Delete $4
    !insertmacro Fail "$(WriteFailed)"
  ${EndIf}

  ; A new copy that an earlier run left waiting for the restart is outdated by this one.
  !insertmacro DropWaitingCopy "PendingScr"
  !insertmacro DropWaitingCopy "PendingTune"
  !insertmacro FreePlace $3 "$SystemFolder\poromeki.scr" $5 $6
  !insertmacro FreePlace $4 "$SystemFolder\ポロメキ.mid" $7 $8
  ${If} $6 != "held"
  ${AndIf} $8 != "held"
    !insertmacro SwapNow $3 "$SystemFolder\poromeki.scr" $5 $6
    !insertmacro SwapNow $4 "$SystemFolder\ポロメキ.mid" $7 $8
  ${Else}
    !insertmacro SwapAtRestart $3 "$SystemFolder\poromeki.scr" $5 $6 "PendingScr"
    !insertmacro SwapAtRestart $4 "$SystemFolder\ポロメキ.mid" $7 $8 "PendingTune"
  ${EndIf}

  ; The installed-programs list. Installing again rewrites the same key: an upgrade in place.
  ${If} $Pending == ""
    !insertmacro RegisterVersion
  ${EndIf}
  ; Until a restart puts a held file's new copy in place the old one is on disk: the key keeps
  ; telling its version, and the uninstaller tells the new one once the restart is over.
  !insertmacro RunOnceView
  ${If} $Pending == ""
    DeleteRegValue HKLM "${RUNONCE_KEY}" "poromeki"
  ${Else}
    WriteRegStr HKLM "${RUNONCE_KEY}" "poromeki" '"$INSTDIR\uninstall.exe" /S /REGISTER _?=$INSTDIR'
  ${EndIf}
  SetRegView 32
  ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "DisplayName"
  ${If} $0 == ""
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "$(AppName)"
  ${EndIf}
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "$(Publisher)"
  ; The uninstaller speaks the installer's language (the components page saves it only when shown).
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallerLanguage" $LANGUAGE
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$SystemFolder\poromeki.scr,0"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$SystemFolder"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S _?=$INSTDIR'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  ; EstimatedSize is in KiB: the three files, rounded up.
  ${GetSize} "$SystemFolder" "/M=poromeki.scr /S=0B /G=0" $0 $1 $2
  ${GetSize} "$SystemFolder" "/M=ポロメキ.mid /S=0B /G=0" $3 $1 $2
  IntOp $0 $0 + $3
  ${GetSize} "$INSTDIR" "/M=uninstall.exe /S=0B /G=0" $3 $1 $2
  IntOp $0 $0 + $3
  IntOp $0 $0 + 1023
  IntOp $0 $0 / 1024
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Section "$(SectionActivate)" SecActivate
  ; Remember the user's screen saver from before poromeki. Never poromeki itself: when it is
  ; already the current one with nothing remembered (it was chosen by hand), there was none.
  ClearErrors
  ReadRegStr $1 HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE"
  !insertmacro IsOurSaver $1 $2
  ReadRegStr $3 HKCU "${SAVED_KEY}" "Saved"
  ${If} $2 == 0
  ${OrIf} $3 != "1"
    DeleteRegKey HKCU "${SAVED_KEY}"
    ${If} $2 == 0
      ClearErrors
      ReadRegStr $1 HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE"
      ${IfNot} ${Errors}
        WriteRegStr HKCU "${SAVED_KEY}" "SCRNSAVE.EXE" $1
      ${EndIf}
      ClearErrors
      ReadRegStr $1 HKCU "${DESKTOP_KEY}" "ScreenSaveActive"
      ${IfNot} ${Errors}
        WriteRegStr HKCU "${SAVED_KEY}" "ScreenSaveActive" $1
      ${EndIf}
    ${EndIf}
    WriteRegStr HKCU "${SAVED_KEY}" "Saved" "1"
  ${EndIf}
  WriteRegStr HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE" $SaverPath
  WriteRegStr HKCU "${DESKTOP_KEY}" "ScreenSaveActive" "1"
  ; Tell the running session (SPIF_UPDATEINIFILE | SPIF_SENDCHANGE).
  System::Call 'user32::SystemParametersInfoW(i ${SPI_SETSCREENSAVEACTIVE}, i 1, p 0, i 3)'
SectionEnd

Function .onInit
  !insertmacro RequireAdmin
  !insertmacro FindSystemFolder
  SetShellVarContext all
  ; Only a first install makes poromeki the screen saver: a reinstall or an upgrade keeps the
  ; user's choice (another screen saver, or none).
  ClearErrors
  ReadRegStr $R0 HKLM "${UNINSTALL_KEY}" "UninstallString"
  ${IfNot} ${Errors}
    SectionSetFlags ${SecActivate} 0
  ${EndIf}
  ; /NOACTIVATE: install without changing the current screen saver.
  ${GetParameters} $R0
  ClearErrors
  ${GetOptions} $R0 "/NOACTIVATE" $R1
  ${IfNot} ${Errors}
    SectionSetFlags ${SecActivate} 0
  ${EndIf}
  ; Cancel (or Esc) on the language dialog ends the installer as a cancel by the user, exit code
  ; 1: the macro ends it with Abort, whose own code is 2 ("failed"). Past the dialog the code is
  ; the installer's own again (-1: none set).
  SetErrorLevel 1
  !insertmacro MUI_LANGDLL_DISPLAY
  SetErrorLevel -1
FunctionEnd

Function .onInstSuccess
  IfRebootFlag 0 done
    MessageBox MB_ICONINFORMATION|MB_OK "$(RestartInstall)" /SD IDOK
    SetErrorLevel ${EXIT_RESTART}
  done:
FunctionEnd

; /CLEANUP=PID: waits for the uninstaller that ran in place (process PID) to end, then removes
; its file and folder. Started by it through NSIS's own relaunch from the temporary folder.
Function un.CleanUp
  System::Call 'kernel32::OpenProcess(i ${SYNCHRONIZE}, i 0, i $R1) p .R2'
  ${If} $R2 <> 0
    System::Call 'kernel32::WaitForSingleObject(p R2, i 60000)'
    System::Call 'kernel32::CloseHandle(p R2)'
  ${EndIf}
  StrCpy $R3 0
  ${Do}
    Delete "$INSTDIR\uninstall.exe"
    ${IfNot} ${FileExists} "$INSTDIR\uninstall.exe"
    ${OrIf} $R3 >= 20
      ${Break}
    ${EndIf}
    Sleep 250
    IntOp $R3 $R3 + 1
  ${Loop}
  Delete /REBOOTOK "$INSTDIR\uninstall.exe"
  RMDir /REBOOTOK "$INSTDIR"
FunctionEnd

; /REGISTER: run once by Windows after the restart that replaced files held at install time.
; The key tells this version once no new copy is still waiting.
Function un.Register
  ReadRegStr $R1 HKLM "${UNINSTALL_KEY}" "UninstallString"
  ReadRegStr $R2 HKLM "${UNINSTALL_KEY}" "PendingScr"
  ReadRegStr $R3 HKLM "${UNINSTALL_KEY}" "PendingTune"
  ${If} $R1 == ""
    Return
  ${EndIf}
  ${If} $R2 != ""
  ${AndIf} ${FileExists} $R2
    SetErrorLevel ${EXIT_RESTART}
    Return
  ${EndIf}
  ${If} $R3 != ""
  ${AndIf} ${FileExists} $R3
    SetErrorLevel ${EXIT_RESTART}
    Return
  ${EndIf}
  DeleteRegValue HKLM "${UNINSTALL_KEY}" "PendingScr"
  DeleteRegValue HKLM "${UNINSTALL_KEY}" "PendingTune"
  !insertmacro RegisterVersion
FunctionEnd

Function un.onInit
  ${GetParameters} $R0
  ClearErrors
  ${GetOptions} $R0 "/CLEANUP=" $R1
  ${IfNot} ${Errors}
    Call un.CleanUp
    Quit
  ${EndIf}
  !insertmacro RequireAdmin
  !insertmacro FindSystemFolder
  ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $0 != ""
    StrCpy $SystemFolder $0
    GetFullPathName /SHORT $SaverPath "$SystemFolder\poromeki.scr"
    ${If} $SaverPath == ""
      StrCpy $SaverPath "$SystemFolder\poromeki.scr"
    ${EndIf}
  ${EndIf}
  !insertmacro MUI_UNGETLANGUAGE
  ClearErrors
  ${GetOptions} $R0 "/REGISTER" $R1
  ${IfNot} ${Errors}
    Call un.Register
    Quit
  ${EndIf}
FunctionEnd

Function un.onUninstSuccess
  IfRebootFlag 0 done
    MessageBox MB_ICONINFORMATION|MB_OK "$(RestartUninstall)" /SD IDOK
    SetErrorLevel ${EXIT_RESTART}
  done:
FunctionEnd

Section "Uninstall"
  ; New copies still waiting for a restart are dropped first, so that the restart brings
  ; nothing back.
  !insertmacro DropWaitingCopy "PendingScr"
  !insertmacro DropWaitingCopy "PendingTune"
  !insertmacro RunOnceView
  DeleteRegValue HKLM "${RUNONCE_KEY}" "poromeki"
  SetRegView 32
  !insertmacro RemoveFile "$SystemFolder\poromeki.scr"
  !insertmacro RemoveFile "$SystemFolder\ポロメキ.mid"

  ; Give back the previous screen saver only when poromeki is still the current one, and never
  ; switch screen savers on: a user who switched them off keeps them off.
  ReadRegStr $1 HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE"
  !insertmacro IsOurSaver $1 $2
  ${If} $2 == 1
    ClearErrors
    ReadRegStr $3 HKCU "${SAVED_KEY}" "SCRNSAVE.EXE"
    ${If} ${Errors}
      StrCpy $4 1
    ${Else}
      ; An earlier installer could remember poromeki itself: that is no screen saver to give back.
      !insertmacro IsOurSaver $3 $4
    ${EndIf}
    ${If} $4 == 1
      DeleteRegValue HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE"
    ${Else}
      WriteRegStr HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE" $3
    ${EndIf}
    ReadRegStr $5 HKCU "${DESKTOP_KEY}" "ScreenSaveActive"
    ClearErrors
    ReadRegStr $6 HKCU "${SAVED_KEY}" "ScreenSaveActive"
    ${IfNot} ${Errors}
    ${AndIf} $5 != "0"
      WriteRegStr HKCU "${DESKTOP_KEY}" "ScreenSaveActive" $6
      ${If} $6 == "0"
        System::Call 'user32::SystemParametersInfoW(i ${SPI_SETSCREENSAVEACTIVE}, i 0, p 0, i 3)'
      ${EndIf}
    ${EndIf}
  ${EndIf}
  DeleteRegKey HKCU "${SAVED_KEY}"
  DeleteRegKey /ifempty HKCU "Software\poromeki"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"

  ; The uninstaller itself. Run in place (the quiet command line, with _?=), it cannot delete
  ; its own file: a copy of it started from the temporary folder waits for it to end and
  ; removes it. Otherwise NSIS already runs it from such a copy.
  GetFullPathName $R1 $EXEDIR
  GetFullPathName $R2 $INSTDIR
  ${If} $R1 == $R2
    System::Call 'kernel32::GetCurrentProcessId() i .R3'
    ExecWait '"$EXEPATH" /S /CLEANUP=$R3'
  ${Else}
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"
  ${EndIf}
SectionEnd
