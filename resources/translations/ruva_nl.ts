<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="nl_NL">
<context>
    <name>ShellStackWidget</name>
    <message>
        <source>Clear screen ::: Clear the screen.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Interrupt ::: Interrupt the current running code (does not work for extension code).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pause ::: Pause the current running code.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Restart ::: Terminate and restart the interpreter.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Close ::: Terminate the interpreter and close the shell.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Debug next: proceed until next line</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Debug step into: proceed one step</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Debug return: proceed until returns</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Debug jump: set the next line to be executed ::: Sets the next line to be executed to the current selected line in the editor.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Debug continue: proceed to next breakpoint</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Stop debugging</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>advanced settings</name>
    <message>
        <source>Advanced Settings</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Before you begin, backup your settings. To modify an existing setting, click on the value to change it.
Note that most settings require a restart for the change to take effect.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fold</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unfold</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Search...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Use the search box to find the setting of interest.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Factory Defaults</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reset a IDE to its original settings.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Overwrite shell settings</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Overwrite an existing shell settings with backup shell settings.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Backup</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Make backup file of the current settings.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Restore</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Restore settings from last backup file, then restart Ruva.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Backup file: {}, {} </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>(none)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Settings replaced by a restore or reset are kept in: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The value %1 does not fit the setting %2 of type %3; the setting is unchanged.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>There is no settings file to back up: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Could not write the backup file %1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Could not keep the current settings as %1; nothing was changed.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>There is no backup file: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Could not copy the backup file to %1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The settings were restored from the backup. The settings file that was replaced is kept as %1.
Ruva restarts now.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ruva restarts with its original settings. The settings file that was replaced is kept as %1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Could not read the backup file %1:
%2</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>editor</name>
    <message>
        <source>Close, Discard, Cancel, Save</source>
        <translation>Sluiten, Verwerpen, Annuleren, Opslaan</translation>
    </message>
    <message>
        <source>Select one or more files to open</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select a directory to open</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Error loading file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reload file with unsaved changes?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Do you want to reload file
&quot;%1&quot;
and lose unsaved changes?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reload</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Keep this version</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Error saving file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select the file to save to</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Closing</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save modified file?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Closing pinned</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Are you sure you want to close this pinned file?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ruva did not close properly last time. These documents had unsaved changes:

%1

Restore them? They open with their unsaved changes; nothing is written to disk until you save.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Restore unsaved documents</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Restore</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Discard</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Decide later</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Error while loading text</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>File was changed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>File has also been modified outside of the Ruva editor:
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Overwrite file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel saving</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Do you want to reload?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>File has also been modified outside of the editor:
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>File has been modified outside of the editor:
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Always reload</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Files that are marked as &quot;unchanged&quot; in the editor will now always be reloaded automatically. You can change this setting &quot;autoReloadFilesInEditor&quot; in the &quot;Advanced settings&quot; dialog.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Large file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The file &quot;%1&quot; is %2 MB large. Opening it may take a long time and much memory.
Open it anyway?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>menu</name>
    <message>
        <source>File</source>
        <translation>Bestand</translation>
    </message>
    <message>
        <source>Edit</source>
        <translation>Bewerken</translation>
    </message>
    <message>
        <source>View</source>
        <translation>Beeld</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Instellingen</translation>
    </message>
    <message>
        <source>Shell</source>
        <translation>Shell</translation>
    </message>
    <message>
        <source>Run</source>
        <translation>Uitvoeren</translation>
    </message>
    <message>
        <source>Tools</source>
        <translation>Hulpmiddelen</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Help</translation>
    </message>
    <message>
        <source>New ::: Create a new (or temporary) file.</source>
        <translation>Nieuw ::: Een nieuw (of tijdelijk) bestand maken.</translation>
    </message>
    <message>
        <source>Open... ::: Open an existing file from disk.</source>
        <translation>Openen... ::: Een bestaand bestand van schijf openen.</translation>
    </message>
    <message>
        <source>Save ::: Save the current file to disk.</source>
        <translation>Opslaan ::: Het huidige bestand op schijf opslaan.</translation>
    </message>
    <message>
        <source>Save as... ::: Save the current file under another name.</source>
        <translation>Opslaan als... ::: Het huidige bestand onder een andere naam opslaan.</translation>
    </message>
    <message>
        <source>Save all ::: Save all open files.</source>
        <translation>Alles opslaan ::: Alle geopende bestanden opslaan.</translation>
    </message>
    <message>
        <source>Close ::: Close the current file.</source>
        <translation>Sluiten ::: Het huidige bestand sluiten.</translation>
    </message>
    <message>
        <source>Close all ::: Close all files.</source>
        <translation>Alles sluiten ::: Alle bestanden sluiten.</translation>
    </message>
    <message>
        <source>Quit Ruva ::: Close the application.</source>
        <translation>Ruva afsluiten ::: De toepassing sluiten.</translation>
    </message>
    <message>
        <source>Undo ::: Undo the latest editing action.</source>
        <translation>Ongedaan maken ::: De laatste bewerking ongedaan maken.</translation>
    </message>
    <message>
        <source>Redo ::: Redo the last undone editing action.</source>
        <translation>Opnieuw ::: De laatst ongedaan gemaakte bewerking opnieuw uitvoeren.</translation>
    </message>
    <message>
        <source>Cut ::: Cut the selected text.</source>
        <translation>Knippen ::: De geselecteerde tekst knippen.</translation>
    </message>
    <message>
        <source>Copy ::: Copy the selected text to the clipboard.</source>
        <translation>Kopiëren ::: De geselecteerde tekst naar het klembord kopiëren.</translation>
    </message>
    <message>
        <source>Paste ::: Paste the text that is now on the clipboard.</source>
        <translation>Plakken ::: De tekst op het klembord plakken.</translation>
    </message>
    <message>
        <source>Select all ::: Select all text.</source>
        <translation>Alles selecteren ::: Alle tekst selecteren.</translation>
    </message>
    <message>
        <source>Previous cell ::: Go back to the previous cell.</source>
        <translation>Vorige cel ::: Terug naar de vorige cel.</translation>
    </message>
    <message>
        <source>Find or replace ::: Show find/replace widget. Initialize with selected text.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Find selection ::: Find the next occurrence of the selected text.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Find selection backward ::: Find the previous occurrence of the selected text.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Find next ::: Find the next occurrence of the search string.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Find previous ::: Find the previous occurrence of the search string.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Find via File Browser ::: Find using the File Browser tool. Initialize with selected text.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Help on this expression ::: Show help for the selected expression.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Indent ::: Indent the selected line.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Dedent ::: Unindent the selected line.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Comment ::: Comment the selected line.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Uncomment ::: Uncomment the selected line.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Toggle Comment ::: Toggle comment for the selected line.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Justify comment/docstring ::: Reshape the selected text so it is aligned to around 70 characters.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Goto Definition ::: Go to definition of word under cursor.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open directory in file browser</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Run selection ::: Run the current editor&apos;s selected lines, selected words on the current line, or current line if there is no selection.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Close others ::: Close all files but this one.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Close all after this ::: Close all files after this one.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rename ::: Rename this file.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copy path ::: Copy the full path of this file.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open directory outside Ruva</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pin/Unpin ::: Pinned files get closed less easily.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Set/Unset as MAIN file ::: The main file can be run while another file is selected.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Run file ::: Run the code in this file.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Run file as script ::: Run this file as a script (restarts the interpreter).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Use tabs</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Use spaces</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>spaces</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reload from disk ::: Reload the current file from disk.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save a copy as... ::: Create a backup of the current editor&apos;s contents.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Export to PDF ::: Export current file to PDF (e.g. for printing).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Indentation ::: The indentation used of the current file.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Syntax parser ::: The syntax parser of the current file.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Line endings ::: The line ending character of the current file.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Restart Ruva ::: Restart the application.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Check for the latest version.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Your version of Ruva is: {}
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Latest available version is: {}

</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Do you want to open the download page?
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The list of releases could not be fetched:

</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ruva website ::: Open the Ruva website in your browser.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ruva guide ::: Open the Ruva guide in your browser.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ruva wizard ::: Get started quickly.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ask a question ::: Need help?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Report an issue ::: Did you find a bug in Ruva, or do you have a feature request?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Check for updates ::: Are you using the latest version?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>About Ruva ::: More information about Ruva.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This dialog is not available yet.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Run file as script ::: Save and run the current file as a script in a restarted shell.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Run main file as script ::: Save and run the main file as a script in a restarted shell.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Execute selection ::: Execute the current editor&apos;s selected lines, selected words on the current line, or current line if there is no selection.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Execute line and print result ::: Execute the whole line at the cursor position in the editor, and print the result.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Execute cell ::: Execute the current editors&apos;s cell in the current shell.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Execute file ::: Execute the current file in the current shell.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Execute main file ::: Execute the main file in the current shell.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Execute selection and advance</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Execute cell and advance ::: Execute the current editors&apos;s cell and advance to the next cell.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Change directory when executing file ::: like Run File As Script does</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Help on running code ::: Open the ruva wizard at the page about running code.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No shell to run code in.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>There is no main file selected.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No editor selected.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Could not run</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>selection</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>cell</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>main file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> (as script)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Could not run script.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Could not save the file.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Help on running code</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Run a selection or the current line with &quot;Execute selection&quot;, the cell around the cursor (the lines between two lines that start with ##, #%% or # %%) with &quot;Execute cell&quot;, and the whole file with &quot;Execute file&quot;. &quot;Run file as script&quot; saves the file and runs it in a restarted shell.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The language has been changed. 
Ruva needs to restart for the change to take effect.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Accept autocompletion with:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Autocomplete keywords ::: The autocompletion list includes keywords.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Auto close quotes ::: Auto close single and double quotes.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Auto close brackets ::: Auto close ( { [ ] } ).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Automatically indent ::: Indent when pressing enter after a colon.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Enable calltips ::: Show calltips with function signatures.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Autocompletion</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Edit key mappings... ::: Edit the shortcuts for menu items.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Edit syntax styles... ::: Change the coloring of your code.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select language ::: The language used by Ruva.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Language changed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Advanced settings... ::: Configure Ruva even further.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Edit shell configurations... ::: Add new shell configs and edit interpreter properties.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>New shell ... ::: Create new shell to run code in.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Could not change dir</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open current directory in file browser</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Change current directory to the file browser&apos;s path</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Change current directory to editor file path</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Could not determine the current working directory.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The file has not been saved yet.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Edit shell configurations...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Create shell {}: ({})</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Clear all {} breakpoints</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reload tools ::: For people who develop tools.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Zoom in</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Zoom out</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Zoom reset</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>default</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select shell ::: Focus the cursor on the current shell.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select editor ::: Focus the cursor on the current editor.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Views ::: Switch between defined window and panel geometries</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show status bar ::: Show status bar.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Next cell ::: Advance to the next cell.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Previous object ::: Go back to the previous top-level structure.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Next object ::: Advance to the next top-level structure.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>None</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Location of long line indicator ::: The location of the long-line-indicator.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Font</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Zooming</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Qt theme ::: The styling of the user interface widgets.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Paste and select ::: Paste the text that is now on the clipboard and keep it selected in order to change its indentation.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Go to line ::: Go to a specific line number.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Duplicate line ::: Duplicate the selected line(s).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete line ::: Delete the selected line(s).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Toggle breakpoint ::: Toggle breakpoint on the current line.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Jump to previous breakpoint ::: Jump to the closest breakpoint above the current line.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Jump to next breakpoint ::: Jump to the closest breakpoint below the current line.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Toggle Case ::: Change selected text to lower or upper case</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No autocompletion</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Automatic popup</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Only show popup when pressing Tab</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Clear screen ::: Clear the screen.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Interrupt ::: Interrupt the current running code (does not work for extension code).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pause ::: Pause the current running code.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Restart ::: Terminate and restart the interpreter.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Close ::: Terminate the interpreter and close the shell.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Postmortem: debug from last traceback</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Debug next: proceed until next line</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Debug step into: proceed one step</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Debug return: proceed until returns</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Debug jump: set the next line to be executed ::: Sets the next line to be executed to the current selected line in the editor.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Debug continue: proceed to next breakpoint</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Stop debugging</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show whitespace ::: Show spaces and tabs.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show line endings ::: Show the end of each line.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show indentation guides ::: Show vertical lines to indicate indentation.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wrap long lines ::: Wrap lines that do not fit on the screen (i.e. no horizontal scrolling).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Highlight current line ::: Highlight the line where the cursor is.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Highlight brackets ::: Highlight matched and unmatched brackets.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>menu dialog</name>
    <message>
        <source>Ruva version: &lt;u&gt;%1%2&lt;/u&gt;&lt;br /&gt;Platform: %3&lt;br /&gt;Qt version: %4&lt;br /&gt;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> (binary)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> (source)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ruva source: %1&lt;br /&gt;Config file: %2&lt;br /&gt;User data: %3&lt;br /&gt;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Code, run and look at your data, all in one place.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Version info</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ruva directories</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&lt;h4&gt;License&lt;/h4&gt;&lt;p&gt;Ruva is free and open source software: use it, study it, change it and pass it on. The icons and images come from freely licensed sets, listed with their licenses in resources/LICENSES.md.&lt;/p&gt;&lt;h4&gt;Contributors&lt;/h4&gt;&lt;p&gt;Ruva is written by its contributors, who work on it in the open.&lt;/p&gt;&lt;h4&gt;Acknowledgements&lt;/h4&gt;&lt;p&gt;Ruva is built on Qt and Python, and on the work of everyone who reports problems and suggests improvements.&lt;/p&gt;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>About Ruva</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>General</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&lt;enter key combination here&gt;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Edit shortcut mapping</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Clear</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Apply</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Some shortcuts such as Ctrl+Shift+2 cannot be detected automatically because they would appear as Ctrl+Shift+@ on a US keyboard, for example.
As a workaround, press the shortcut without the Shift key and click this button afterwards to add the Shift.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Set the {} shortcut for:
{}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>primary</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>secondary</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Warning: shortcut already in use for:
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Menu action</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Shortcut 1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Shortcut 2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Shortcut mappings</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ruva::DebugStack</name>
    <message>
        <source>Stack</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ruva::HistList</name>
    <message>
        <source>Editor tab history</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ruva::InterpreterHelper</name>
    <message>
        <source>&lt;br /&gt;%1&lt;br /&gt;&lt;br /&gt;
You can &lt;a href=&apos;usefound&apos;&gt;use&amp;nbsp;this&amp;nbsp;environment&lt;/a&gt;
(recommended), or manually specify an interpreter
by setting the exe in the &lt;a href=&apos;config&apos;&gt;shell&amp;nbsp;config&lt;/a&gt;.
&lt;br /&gt;&lt;br /&gt;Click one of the links above, or &lt;a href=&apos;refresh&apos;&gt;refresh&lt;/a&gt;.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ruva detected a conda environment in:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ruva detected a Python interpreter in:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ruva detected a Python interpreter,
but it is Python 2. We strongly recommend using Python 3 instead.
&lt;br /&gt;&lt;br /&gt;
If you installed %1 or %2 in a non-default location,
or if you want to manually specify an interpreter,
set the exe in the &lt;a href=&apos;config&apos;&gt;shell&amp;nbsp;config&lt;/a&gt;.
&lt;br /&gt;&lt;br /&gt;Click one of the links above, or &lt;a href=&apos;refresh&apos;&gt;refresh&lt;/a&gt;.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ruva did not detect any Python interpreters.
We recomment installing %1 or %2
(and click &lt;a href=&apos;refresh&apos;&gt;refresh&lt;/a&gt; when done).
&lt;br /&gt;&lt;br /&gt;
If you installed Python or Miniconda in a non-default location,
or if you want to manually specify the interpreter,
set the exe in the &lt;a href=&apos;config&apos;&gt;shell&amp;nbsp;config&lt;/a&gt;.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Detecting interpreters ...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Happy coding!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Python executable</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ruva::MainWindow</name>
    <message>
        <source>Shells</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ruva, the interactive Python environment</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>unsaved</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ruva::PythonShell</name>
    <message>
        <source>The kernel process ended.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Lost connection with broker:
</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ruva::ShellControl</name>
    <message>
        <source>without gui</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>with %1 gui</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Warming up ...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Click to select shell.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No shell selected</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ruva::ShellStackWidget</name>
    <message>
        <source>New shell ...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Create new shell to run code in.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Create shell %1: (%2)</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ruva::StatusBar</name>
    <message>
        <source>Line: %1, Column: %2, Sel.: %3 </source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ruvalogger</name>
    <message>
        <source>Logger</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>search</name>
    <message>
        <source>Hide search widget (Escape)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Find pattern</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Previous</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Find previous occurrence of the pattern.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Next</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Find next occurrence of the pattern.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Replace pattern</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Replace</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Replace this match.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>one</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>all in this file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>all in all files</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Match case</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Find words that match case.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>RegExp</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Find using regular expressions.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Whole words</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Find only whole words.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Auto hide</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Hide search/replace when unused for 10 s.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>shell</name>
    <message>
        <source>Mixed tabs and spaces</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Whitespace differs from document setting</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>shell config</name>
    <message>
        <source>Shell config {}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Shell configurations</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Done</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Use system default</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>... Python code to run before integrating the GUI ...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>... Python code to run after integrating the GUI ...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>File to run at startup</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Code to run at startup</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>splash</name>
    <message>
        <source>This is &lt;b&gt;Ruva&lt;/b&gt;&lt;br /&gt;the Python IDE for scientific computing</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Version</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ruva is open source software and freely available for everyone.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>wizard</name>
    <message>
        <source>Step</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Getting started with Ruva</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Stop</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select language</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This wizard can be opened using &apos;Help &gt; Ruva wizard&apos;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Language changed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The language has been changed for this wizard.
Ruva needs to be restarted for the change to take effect application-wide.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Welcome to {}!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A few pages that show what Ruva offers and how its parts fit together. Press Next to go on, or Stop at any time.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ruva is an IDE for Python that runs on Windows, macOS and Linux. It is built around *interactivity* and *introspection*: you try code as you write it and look into your live objects, which suits scientific work well.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ruva consists of two main components</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Type a command in the *shell* and it runs at once. Or write your code in the *editor* and run it, in pieces or as a whole, from there.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Whatever you run from the editor goes to the current shell, so the results stay there for you to examine.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The editor is where you write your code</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Every open file has its own tab in the *editor*. The context menu of a tab (right mouse button) saves, runs or closes that file, among other things.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The same menu marks a file as the *main file* of your project. Its tab then shows a star, and the Run menu can run it whichever file you are looking at.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The shell is where your code gets executed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>At start-up Ruva opens a *shell* with the default configuration. You can open more shells beside it, each with its own interpreter, so different Python versions can run side by side.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Each shell is a separate process. While one is busy, Ruva itself stays responsive: you can go on editing, or run code in another shell.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Configuring shells</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A shell can run the event loop of a *GUI toolkit* next to your code, so that windows and plots stay alive while you keep typing commands.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&apos;Shell &gt; Edit shell configurations&apos; lets you add and change *shell configurations*: the interpreter, the toolkit, the start folder, an extra Python path and more.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Running code</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The &apos;Run&apos; menu offers several ways to run the code of the editor:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>*Execute selection:* runs the selected lines, the selected words of one line, or the current line when nothing is selected.
*Execute line and print result:* runs the line at the cursor and shows the value it gives.
*Execute cell:* a cell is everything between two lines starting with &apos;##&apos;.
*Execute file:* run all the code in the current file.
*Execute main file:* run the code in the main file.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Interactive mode vs running as script</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A file can be executed in the shell as it is (*interactive mode*), or run as a *script*. A script gets a freshly restarted shell, so that nothing of earlier work gets in the way, just as when Python runs the file from a terminal.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>In interactive mode the variables of the shell stay, and you can go on using them.
As a script, the file is saved first, the shell restarts, and the script&apos;s folder becomes the working directory.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Debugging code and execution control (1/2)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A running program can be *interrupted* with the shell&apos;s interrupt button or Ctrl+I. After an error, *post mortem debugging* brings you to the place where it happened.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>*Pause* stops the program where it is without ending it. In debug mode you can inspect the variables of each frame of the stack, step through the code and continue. With *debug jump* you can move to another frame of the stack.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Debugging code and execution control (2/2)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>GUI events are not processed while debugging. To have them processed anyway, set the environment variable *RUVA_PROCESS_EVENTS_WHILE_DEBUGGING=1* in the shell configuration.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Click in the margin left of the line numbers to set a *breakpoint* (a full circle). A half circle marks a breakpoint that is disabled because the file has unsaved changes or the shell cannot use it.
Breakpoints are sent to the shell whenever code is run and when they change during debugging. You can also hard-code a breakpoint with the built-in breakpoint() function.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tools for your convenience</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pick the tools you want in the *Tools menu*. Each one lives in a dock that you can move around the window or float on its own.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Writing a tool of your own is easy: start from one of the examples or from a tool that comes with Ruva.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Example tools are in this folder:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The tools that come with Ruva are in this folder:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Both are also online:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Recommended tools</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A few tools that most users keep open:
The *Source structure tool* gives an outline of the source code.
The *File browser* lists the files of a folder; its star button keeps your project folders at hand.
The *Interactive help* shows the documentation of the object under the cursor.
The *Editor list* shows every open file and lets you switch between them.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Advanced Autocompletion and Calltips</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Completion after a function call or an indexing, such as &apos;f().&apos; or &apos;a[0].&apos;, is not done automatically because it would run code. Press *Ctrl+Space* to ask for it.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>In the shell, the expression is evaluated to find the completions. You can define the names *__ruva__autocomp* and *__ruva__calltip* in the shell to customise the completion list and the call tip of your own objects.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Miscellaneous tips and tricks</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Move lines up and down with *Ctrl+Shift+Up* and *Ctrl+Shift+Down*.
The shell knows *magic commands*; type ?, help or magic in the shell to see them.
*Double-click* a file path in a traceback to open the file at that line.
Very much output slows the shell down; it keeps only the last part of it.
Double-click a *line number* to jump to a line.
Your settings are stored in the configuration folder; see &apos;Settings &gt; Advanced settings&apos;.
For a *portable* Ruva, rename the folder &apos;_settings&apos; in the application folder to &apos;settings&apos;.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Get coding!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>That was the tour. Enjoy your work with Ruva!</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
