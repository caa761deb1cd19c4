; Setup of Shredix 2.0: the two programs and the help file, the installation
; folder in the machine key, Start-menu entries, the Explorer context menu and
; an uninstaller that takes all of it away again.
;
; makensis -DBIN_DIR=<folder with SHREDIX.EXE, SXWIZARD.EXE, Shredix.chm>
;          -DOUT_FILE=<path of the setup to write> Shredix.nsi

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma

!ifndef BIN_DIR
  !error "BIN_DIR must name the folder that holds SHREDIX.EXE, SXWIZARD.EXE and Shredix.chm"
!endif
!ifndef OUT_FILE
  !define OUT_FILE "Shredix-2.0-Setup.exe"
!endif
!ifndef ICON_FILE
  !define ICON_FILE "${__FILEDIR__}/../shredix/ui/art/shredix.ico"
!endif

!define PRODUCT "Shredix"
!define VERSION "2.0"
!define PUBLISHER "Quorvane Technologies"
!define MACHINE_KEY "Software\Quorvane Technologies\Shredix\2.0"
!define PRODUCT_KEY "Software\Quorvane Technologies\Shredix"
!define COMPANY_KEY "Software\Quorvane Technologies"
!define PROFILE_KEY "Software\Quorvane Technologies\Shredix"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Shredix"
!define CAN_KEY "SOFTWARE\Microsoft\Windows\CurrentVersion\Explorer\Desktop\NameSpace\{6F3A2D95-1B7C-4E08-A4D2-93C5E71B0F68}"
!define FILE_VERB_KEY "*\shell\Shredix"
!define FOLDER_VERB_KEY "Directory\shell\Shredix"
!define DRIVE_VERB_KEY "Drive\shell\ShredixWipe"
!define JOB_NAME "Shredix Auto-Cleaner"
!define MENU_FOLDER "$SMPROGRAMS\Shredix"

Name "${PRODUCT} ${VERSION}"
Caption "${PRODUCT} ${VERSION} Setup"
UninstallCaption "${PRODUCT} ${VERSION} Uninstall"
OutFile "${OUT_FILE}"
InstallDir "$PROGRAMFILES64\Shredix"
; A folder recorded by an earlier installation is offered again (/D= wins).
InstallDirRegKey HKLM "${MACHINE_KEY}" "AppPath"
RequestExecutionLevel admin
ShowInstDetails show
ShowUninstDetails show
BrandingText "${PRODUCT} ${VERSION}"

VIProductVersion "2.0.0.0"
VIAddVersionKey "ProductName" "${PRODUCT}"
VIAddVersionKey "CompanyName" "${PUBLISHER}"
VIAddVersionKey "FileDescription" "${PRODUCT} ${VERSION} Setup"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "LegalCopyright" "${PUBLISHER}"

!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "FileFunc.nsh"

!define MUI_ICON "${ICON_FILE}"
!define MUI_UNICON "${ICON_FILE}"
!define MUI_ABORTWARNING

!define MUI_WELCOMEPAGE_TEXT "This will install ${PRODUCT} ${VERSION} on this computer.$\r$\n$\r$\n\
${PRODUCT} overwrites files before it removes them, so that they cannot be read back, and it can \
overwrite the free space of a drive. Files destroyed by ${PRODUCT} cannot be restored.$\r$\n$\r$\n\
Close ${PRODUCT} and the ${PRODUCT} Wizard before you continue.$\r$\n$\r$\n\
$_CLICK"
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_TEXT "${PRODUCT} ${VERSION} has been installed.$\r$\n$\r$\n\
In Explorer, right-click a file or a folder and choose $\"Shredix$\" to destroy it, or a drive \
and choose $\"Wipe free space with Shredix$\"."
!define MUI_FINISHPAGE_RUN "$INSTDIR\SXWIZARD.EXE"
!define MUI_FINISHPAGE_RUN_TEXT "Start the Shredix Wizard now"
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "English"

; Sets $R0 to the file name of a running copy of either program, or to "".
; Every process of the session is looked at, wherever it was started from:
; a copy running from elsewhere still reads and writes the same profile.
!macro DEFINE_FIND_RUNNING_COPY prefix
Function ${prefix}FindRunningCopy
  Push $0
  Push $1
  Push $2
  Push $3
  StrCpy $R0 ""
  ; TH32CS_SNAPPROCESS; the entry is a PROCESSENTRY32W of 568 bytes whose
  ; file name starts at byte 44 (the 64-bit layout).
  System::Call 'kernel32::CreateToolhelp32Snapshot(i 2, i 0) p .r0'
  ${If} $0 P<> -1
    System::Alloc 568
    Pop $1
    System::Call '*$1(i 568)'
    System::Call 'kernel32::Process32FirstW(p r0, p r1) i .r2'
    ${DoWhile} $2 <> 0
      IntPtrOp $3 $1 + 44
      System::Call '*$3(&w260 .r3)'
      ${If} $3 == "SHREDIX.EXE"
      ${OrIf} $3 == "SXWIZARD.EXE"
        StrCpy $R0 $3
        ${Break}
      ${EndIf}
      System::Call 'kernel32::Process32NextW(p r0, p r1) i .r2'
    ${Loop}
    System::Free $1
    System::Call 'kernel32::CloseHandle(p r0)'
  ${EndIf}
  Pop $3
  Pop $2
  Pop $1
  Pop $0
FunctionEnd

; Asks the user to close a running copy; Cancel (and silent mode) stops here
; before anything has been changed.
Function ${prefix}RefuseWhileRunning
  ${Do}
    Call ${prefix}FindRunningCopy
    ${If} $R0 == ""
      ${Break}
    ${EndIf}
    DetailPrint "$R0 is running."
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION \
      "${PRODUCT} is running ($R0).$\r$\n$\r$\nClose ${PRODUCT} and the ${PRODUCT} Wizard, then click Retry.$\r$\nCancel stops here; nothing has been changed." \
      /SD IDCANCEL IDRETRY again
    Abort "${PRODUCT} is running ($R0): nothing has been changed."
    again:
  ${Loop}
FunctionEnd
!macroend
!insertmacro DEFINE_FIND_RUNNING_COPY ""
!insertmacro DEFINE_FIND_RUNNING_COPY "un."

Section "Shredix" SecMain
  SectionIn RO
  SetRegView 64
  SetShellVarContext all
  Call RefuseWhileRunning

  SetOutPath "$INSTDIR"
  File "${BIN_DIR}/SHREDIX.EXE"
  File "${BIN_DIR}/SXWIZARD.EXE"
  File "${BIN_DIR}/Shredix.chm"
  WriteUninstaller "$INSTDIR\Uninstall.exe"

  ; Both programs find each other, the help file and the log through this
  ; value: the folder, never with a trailing backslash.
  StrCpy $0 "$INSTDIR"
  ${Do}
    StrCpy $1 $0 1 -1
    ${If} $1 != "\"
      ${Break}
    ${EndIf}
    StrCpy $0 $0 -1
  ${Loop}
  WriteRegStr HKLM "${MACHINE_KEY}" "AppPath" "$0"

  ; The Can is shown by default; the entry exists so that the wizard can
  ; keep it for users who may not create machine keys themselves.
  WriteRegStr HKLM "${CAN_KEY}" "" "Shredix Can"

  ; Explorer: the item is the program's one argument, in quotes so that
  ; names with blanks reach it whole.
  WriteRegStr HKCR "${FILE_VERB_KEY}" "" "Shredix"
  WriteRegStr HKCR "${FILE_VERB_KEY}" "Icon" "$INSTDIR\SHREDIX.EXE,0"
  WriteRegStr HKCR "${FILE_VERB_KEY}\command" "" '"$INSTDIR\SHREDIX.EXE" "%1"'
  WriteRegStr HKCR "${FOLDER_VERB_KEY}" "" "Shredix"
  WriteRegStr HKCR "${FOLDER_VERB_KEY}" "Icon" "$INSTDIR\SHREDIX.EXE,0"
  WriteRegStr HKCR "${FOLDER_VERB_KEY}\command" "" '"$INSTDIR\SHREDIX.EXE" "%1"'
  WriteRegStr HKCR "${DRIVE_VERB_KEY}" "" "Wipe free space with Shredix"
  WriteRegStr HKCR "${DRIVE_VERB_KEY}" "Icon" "$INSTDIR\SHREDIX.EXE,0"
  WriteRegStr HKCR "${DRIVE_VERB_KEY}\command" "" '"$INSTDIR\SHREDIX.EXE" "%1"'

  CreateDirectory "${MENU_FOLDER}"
  CreateShortCut "${MENU_FOLDER}\Shredix Wizard.lnk" "$INSTDIR\SXWIZARD.EXE" "" "$INSTDIR\SXWIZARD.EXE" 0
  CreateShortCut "${MENU_FOLDER}\Shredix Auto-Cleaner.lnk" "$INSTDIR\SHREDIX.EXE" "" "$INSTDIR\SHREDIX.EXE" 0
  CreateShortCut "${MENU_FOLDER}\Shredix Help.lnk" "$INSTDIR\Shredix.chm"
  CreateShortCut "${MENU_FOLDER}\Uninstall Shredix.lnk" "$INSTDIR\Uninstall.exe"

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT} ${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "VersionMajor" 2
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "VersionMinor" 0
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\SHREDIX.EXE,0"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  IntFmt $0 "0x%08X" $0
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" "$0"

  ; SHCNE_ASSOCCHANGED: Explorer picks up the new menu entries at once.
  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
SectionEnd

Function .onInit
  SetRegView 64
FunctionEnd

; ---------------------------------------------------------------- uninstall

Var KeepUserData

Function un.onInit
  SetRegView 64
  StrCpy $KeepUserData 1
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/PURGE" $1
  ${IfNot} ${Errors}
    StrCpy $KeepUserData 0
  ${EndIf}
FunctionEnd

; The wizard's Task Scheduler 1.0 job would start a program that is gone.
Function un.RemoveScheduledJob
  ; ITaskScheduler::Delete (slot 7) on CLSID_CTaskScheduler, by the name the
  ; job was made with or by its file name.
  StrCpy $1 1
  System::Call 'ole32::CoCreateInstance(g "{148BD52A-A2AB-11CE-B11F-00AA00530503}", p 0, i 1, g "{148BD527-A2AB-11CE-B11F-00AA00530503}", *p .r0) i .r2'
  ${If} $2 = 0
    System::Call '$0->7(w "${JOB_NAME}") i .r1'
    ${If} $1 <> 0
      System::Call '$0->7(w "${JOB_NAME}.job") i .r1'
    ${EndIf}
    System::Call '$0->2()'
  ${EndIf}
  ${If} $1 <> 0
    ; The scheduler could not be asked, or had no such job: the newer
    ; scheduler's own tool, which fails harmlessly when there is none.
    nsExec::Exec '"$SYSDIR\schtasks.exe" /Delete /TN "${JOB_NAME}" /F'
    Pop $1
  ${EndIf}
  ; The job file itself, wherever neither way reached it (the scheduler's
  ; service not running, for one).
  Delete "$WINDIR\Tasks\${JOB_NAME}.job"
FunctionEnd

Section "Uninstall"
  SetRegView 64
  SetShellVarContext all
  Call un.RefuseWhileRunning

  ${IfNot} ${Silent}
  ${AndIf} $KeepUserData = 1
    MessageBox MB_YESNO|MB_ICONQUESTION \
      "Keep your ${PRODUCT} settings and the activity log?$\r$\n$\r$\nYes keeps them for a later installation. No removes your settings (what the Auto-Cleaner destroys, the options and the security level) and the file Shredix.log." \
      /SD IDYES IDYES keep
    StrCpy $KeepUserData 0
    keep:
  ${EndIf}

  Call un.RemoveScheduledJob

  ; The verbs, then the keys above them that the setup made where they were
  ; missing, each only while nothing else (no key, no value) is in it: other
  ; programs' verbs and the default verb stay. (Windows always has more in
  ; them; a fresh Wine prefix has no HKCR\Directory and no HKCR\Drive.)
  DeleteRegKey HKCR "${FILE_VERB_KEY}"
  DeleteRegKey HKCR "${FOLDER_VERB_KEY}"
  DeleteRegKey HKCR "${DRIVE_VERB_KEY}"
  DeleteRegKey /ifempty /ifnovalues HKCR "*\shell"
  DeleteRegKey /ifempty /ifnovalues HKCR "*"
  DeleteRegKey /ifempty /ifnovalues HKCR "Directory\shell"
  DeleteRegKey /ifempty /ifnovalues HKCR "Directory"
  DeleteRegKey /ifempty /ifnovalues HKCR "Drive\shell"
  DeleteRegKey /ifempty /ifnovalues HKCR "Drive"
  DeleteRegKey HKLM "${CAN_KEY}"
  DeleteRegValue HKLM "${MACHINE_KEY}" "AppPath"
  DeleteRegKey /ifempty /ifnovalues HKLM "${MACHINE_KEY}"
  DeleteRegKey /ifempty /ifnovalues HKLM "${PRODUCT_KEY}"
  DeleteRegKey /ifempty /ifnovalues HKLM "${COMPANY_KEY}"

  Delete "${MENU_FOLDER}\Shredix Wizard.lnk"
  Delete "${MENU_FOLDER}\Shredix Auto-Cleaner.lnk"
  Delete "${MENU_FOLDER}\Shredix Help.lnk"
  Delete "${MENU_FOLDER}\Uninstall Shredix.lnk"
  RMDir "${MENU_FOLDER}"

  Delete "$INSTDIR\SHREDIX.EXE"
  Delete "$INSTDIR\SXWIZARD.EXE"
  Delete "$INSTDIR\Shredix.chm"

  ${If} $KeepUserData = 0
    Delete "$INSTDIR\Shredix.log"
    DeleteRegKey HKCU "${PROFILE_KEY}"
    DeleteRegKey /ifempty /ifnovalues HKCU "${COMPANY_KEY}"
    DetailPrint "Settings and activity log removed."
  ${Else}
    DetailPrint "Settings and activity log kept."
  ${EndIf}

  Delete "$INSTDIR\Uninstall.exe"
  ; Only an empty folder goes: whatever else the user keeps there stays.
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"

  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
SectionEnd
