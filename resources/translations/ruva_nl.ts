<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="nl_NL">
<context>
    <name>advanced settings</name>
    <message>
        <source>Advanced Settings</source>
        <translation>Geavanceerde instellingen</translation>
    </message>
    <message>
        <source>Before you begin, backup your settings. To modify an existing setting, click on the value to change it.
Note that most settings require a restart for the change to take effect.</source>
        <translation>Maak eerst een reservekopie van uw instellingen. Klik op een waarde om een bestaande instelling te wijzigen.
De meeste instellingen werken pas na een herstart.</translation>
    </message>
    <message>
        <source>Fold</source>
        <translation>Inklappen</translation>
    </message>
    <message>
        <source>Unfold</source>
        <translation>Uitklappen</translation>
    </message>
    <message>
        <source>Search...</source>
        <translation>Zoeken...</translation>
    </message>
    <message>
        <source>Use the search box to find the setting of interest.</source>
        <translation>Gebruik het zoekvak om de gewenste instelling te vinden.</translation>
    </message>
    <message>
        <source>Factory Defaults</source>
        <translation>Fabrieksinstellingen</translation>
    </message>
    <message>
        <source>Reset a IDE to its original settings.</source>
        <translation>De IDE terugzetten naar de oorspronkelijke instellingen.</translation>
    </message>
    <message>
        <source>Overwrite shell settings</source>
        <translation>Shell-instellingen overschrijven</translation>
    </message>
    <message>
        <source>Overwrite an existing shell settings with backup shell settings.</source>
        <translation>De huidige shell-instellingen overschrijven met die van de reservekopie.</translation>
    </message>
    <message>
        <source>Backup</source>
        <translation>Reservekopie</translation>
    </message>
    <message>
        <source>Make backup file of the current settings.</source>
        <translation>Een reservekopie van de huidige instellingen maken.</translation>
    </message>
    <message>
        <source>Restore</source>
        <translation>Herstellen</translation>
    </message>
    <message>
        <source>Restore settings from last backup file, then restart Ruva.</source>
        <translation>De instellingen herstellen uit de laatste reservekopie en Ruva herstarten.</translation>
    </message>
    <message>
        <source>Backup file: {}, {} </source>
        <translation>Reservekopie: {}, {} </translation>
    </message>
    <message>
        <source>(none)</source>
        <translation>(geen)</translation>
    </message>
    <message>
        <source>Settings replaced by a restore or reset are kept in: %1</source>
        <translation>Instellingen die door herstellen of terugzetten zijn vervangen, staan in: %1</translation>
    </message>
    <message>
        <source>The value %1 does not fit the setting %2 of type %3; the setting is unchanged.</source>
        <translation>De waarde %1 past niet bij de instelling %2 van type %3; de instelling is niet gewijzigd.</translation>
    </message>
    <message>
        <source>There is no settings file to back up: %1</source>
        <translation>Er is geen instellingenbestand om te bewaren: %1</translation>
    </message>
    <message>
        <source>Could not write the backup file %1.</source>
        <translation>De reservekopie %1 kon niet worden geschreven.</translation>
    </message>
    <message>
        <source>Could not keep the current settings as %1; nothing was changed.</source>
        <translation>De huidige instellingen konden niet als %1 worden bewaard; er is niets gewijzigd.</translation>
    </message>
    <message>
        <source>There is no backup file: %1</source>
        <translation>Er is geen reservekopie: %1</translation>
    </message>
    <message>
        <source>Could not copy the backup file to %1.</source>
        <translation>De reservekopie kon niet naar %1 worden gekopieerd.</translation>
    </message>
    <message>
        <source>The settings were restored from the backup. The settings file that was replaced is kept as %1.
Ruva restarts now.</source>
        <translation>De instellingen zijn hersteld uit de reservekopie. Het vervangen instellingenbestand is bewaard als %1.
Ruva herstart nu.</translation>
    </message>
    <message>
        <source>Ruva restarts with its original settings. The settings file that was replaced is kept as %1.</source>
        <translation>Ruva herstart met de oorspronkelijke instellingen. Het vervangen instellingenbestand is bewaard als %1.</translation>
    </message>
    <message>
        <source>Could not read the backup file %1:
%2</source>
        <translation>De reservekopie %1 kon niet worden gelezen:
%2</translation>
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
        <translation>Kies een of meer bestanden om te openen</translation>
    </message>
    <message>
        <source>Select a directory to open</source>
        <translation>Kies een map om te openen</translation>
    </message>
    <message>
        <source>Error loading file</source>
        <translation>Fout bij het laden van het bestand</translation>
    </message>
    <message>
        <source>Reload file with unsaved changes?</source>
        <translation>Bestand met niet-opgeslagen wijzigingen opnieuw laden?</translation>
    </message>
    <message>
        <source>Do you want to reload file
&quot;%1&quot;
and lose unsaved changes?</source>
        <translation>Wilt u het bestand
&quot;%1&quot;
opnieuw laden en de niet-opgeslagen wijzigingen verliezen?</translation>
    </message>
    <message>
        <source>Reload</source>
        <translation>Opnieuw laden</translation>
    </message>
    <message>
        <source>Keep this version</source>
        <translation>Deze versie houden</translation>
    </message>
    <message>
        <source>Error saving file</source>
        <translation>Fout bij het opslaan van het bestand</translation>
    </message>
    <message>
        <source>Select the file to save to</source>
        <translation>Kies het bestand om in op te slaan</translation>
    </message>
    <message>
        <source>Closing</source>
        <translation>Sluiten</translation>
    </message>
    <message>
        <source>Save modified file?</source>
        <translation>Gewijzigd bestand opslaan?</translation>
    </message>
    <message>
        <source>Closing pinned</source>
        <translation>Vastgezet bestand sluiten</translation>
    </message>
    <message>
        <source>Are you sure you want to close this pinned file?</source>
        <translation>Weet u zeker dat u dit vastgezette bestand wilt sluiten?</translation>
    </message>
    <message>
        <source>Ruva did not close properly last time. These documents had unsaved changes:

%1

Restore them? They open with their unsaved changes; nothing is written to disk until you save.</source>
        <translation>Ruva is de vorige keer niet goed afgesloten. Deze documenten hadden niet-opgeslagen wijzigingen:

%1

Herstellen? Ze openen met hun niet-opgeslagen wijzigingen; er wordt niets naar schijf geschreven tot u opslaat.</translation>
    </message>
    <message>
        <source>Restore unsaved documents</source>
        <translation>Niet-opgeslagen documenten herstellen</translation>
    </message>
    <message>
        <source>Restore</source>
        <translation>Herstellen</translation>
    </message>
    <message>
        <source>Discard</source>
        <translation>Verwerpen</translation>
    </message>
    <message>
        <source>Decide later</source>
        <translation>Later beslissen</translation>
    </message>
    <message>
        <source>Error while loading text</source>
        <translation>Fout bij het laden van de tekst</translation>
    </message>
    <message>
        <source>File was changed</source>
        <translation>Bestand is gewijzigd</translation>
    </message>
    <message>
        <source>File has also been modified outside of the Ruva editor:
</source>
        <translation>Het bestand is ook buiten de editor van Ruva gewijzigd:
</translation>
    </message>
    <message>
        <source>Overwrite file</source>
        <translation>Bestand overschrijven</translation>
    </message>
    <message>
        <source>Cancel saving</source>
        <translation>Opslaan annuleren</translation>
    </message>
    <message>
        <source>Do you want to reload?</source>
        <translation>Wilt u het opnieuw laden?</translation>
    </message>
    <message>
        <source>File has also been modified outside of the editor:
</source>
        <translation>Het bestand is ook buiten de editor gewijzigd:
</translation>
    </message>
    <message>
        <source>File has been modified outside of the editor:
</source>
        <translation>Het bestand is buiten de editor gewijzigd:
</translation>
    </message>
    <message>
        <source>Always reload</source>
        <translation>Altijd opnieuw laden</translation>
    </message>
    <message>
        <source>Files that are marked as &quot;unchanged&quot; in the editor will now always be reloaded automatically. You can change this setting &quot;autoReloadFilesInEditor&quot; in the &quot;Advanced settings&quot; dialog.</source>
        <translation>Bestanden die in de editor als &quot;ongewijzigd&quot; gemarkeerd zijn, worden nu altijd automatisch opnieuw geladen. U kunt deze instelling &quot;autoReloadFilesInEditor&quot; wijzigen in het venster &quot;Geavanceerde instellingen&quot;.</translation>
    </message>
    <message>
        <source>Large file</source>
        <translation>Groot bestand</translation>
    </message>
    <message>
        <source>The file &quot;%1&quot; is %2 MB large. Opening it may take a long time and much memory.
Open it anyway?</source>
        <translation>Het bestand &quot;%1&quot; is %2 MB groot. Openen kan lang duren en veel geheugen kosten.
Toch openen?</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>Openen</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuleren</translation>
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
        <translation>Zoeken of vervangen ::: De zoekbalk tonen, gevuld met de geselecteerde tekst.</translation>
    </message>
    <message>
        <source>Find selection ::: Find the next occurrence of the selected text.</source>
        <translation>Selectie zoeken ::: De volgende plek van de geselecteerde tekst zoeken.</translation>
    </message>
    <message>
        <source>Find selection backward ::: Find the previous occurrence of the selected text.</source>
        <translation>Selectie terug zoeken ::: De vorige plek van de geselecteerde tekst zoeken.</translation>
    </message>
    <message>
        <source>Find next ::: Find the next occurrence of the search string.</source>
        <translation>Volgende zoeken ::: De volgende plek van de zoektekst zoeken.</translation>
    </message>
    <message>
        <source>Find previous ::: Find the previous occurrence of the search string.</source>
        <translation>Vorige zoeken ::: De vorige plek van de zoektekst zoeken.</translation>
    </message>
    <message>
        <source>Find via File Browser ::: Find using the File Browser tool. Initialize with selected text.</source>
        <translation>Zoeken via de bestandsbrowser ::: Zoeken met de bestandsbrowser, gevuld met de geselecteerde tekst.</translation>
    </message>
    <message>
        <source>Help on this expression ::: Show help for the selected expression.</source>
        <translation>Hulp bij deze expressie ::: Hulp tonen bij de geselecteerde expressie.</translation>
    </message>
    <message>
        <source>Indent ::: Indent the selected line.</source>
        <translation>Inspringen ::: De geselecteerde regel laten inspringen.</translation>
    </message>
    <message>
        <source>Dedent ::: Unindent the selected line.</source>
        <translation>Uitspringen ::: De inspringing van de geselecteerde regel verkleinen.</translation>
    </message>
    <message>
        <source>Comment ::: Comment the selected line.</source>
        <translation>Commentaar ::: De geselecteerde regel tot commentaar maken.</translation>
    </message>
    <message>
        <source>Uncomment ::: Uncomment the selected line.</source>
        <translation>Commentaar weg ::: Het commentaarteken van de geselecteerde regel weghalen.</translation>
    </message>
    <message>
        <source>Toggle Comment ::: Toggle comment for the selected line.</source>
        <translation>Commentaar wisselen ::: Commentaar van de geselecteerde regel aan- of uitzetten.</translation>
    </message>
    <message>
        <source>Justify comment/docstring ::: Reshape the selected text so it is aligned to around 70 characters.</source>
        <translation>Commentaar/docstring uitvullen ::: De geselecteerde tekst herschikken tot regels van ongeveer 70 tekens.</translation>
    </message>
    <message>
        <source>Goto Definition ::: Go to definition of word under cursor.</source>
        <translation>Naar definitie ::: Naar de definitie van het woord onder de cursor gaan.</translation>
    </message>
    <message>
        <source>Open directory in file browser</source>
        <translation>Map openen in de bestandsbrowser</translation>
    </message>
    <message>
        <source>Run selection ::: Run the current editor&apos;s selected lines, selected words on the current line, or current line if there is no selection.</source>
        <translation>Selectie uitvoeren ::: De geselecteerde regels, de geselecteerde woorden op de huidige regel, of zonder selectie de huidige regel uitvoeren.</translation>
    </message>
    <message>
        <source>Close others ::: Close all files but this one.</source>
        <translation>Andere sluiten ::: Alle bestanden behalve dit sluiten.</translation>
    </message>
    <message>
        <source>Close all after this ::: Close all files after this one.</source>
        <translation>Alle volgende sluiten ::: Alle bestanden na dit bestand sluiten.</translation>
    </message>
    <message>
        <source>Rename ::: Rename this file.</source>
        <translation>Hernoemen ::: Dit bestand hernoemen.</translation>
    </message>
    <message>
        <source>Copy path ::: Copy the full path of this file.</source>
        <translation>Pad kopiëren ::: Het volledige pad van dit bestand kopiëren.</translation>
    </message>
    <message>
        <source>Open directory outside Ruva</source>
        <translation>Map openen buiten Ruva</translation>
    </message>
    <message>
        <source>Pin/Unpin ::: Pinned files get closed less easily.</source>
        <translation>Vastzetten/losmaken ::: Vastgezette bestanden worden minder snel gesloten.</translation>
    </message>
    <message>
        <source>Set/Unset as MAIN file ::: The main file can be run while another file is selected.</source>
        <translation>Als HOOFDbestand in-/uitstellen ::: Het hoofdbestand kan worden uitgevoerd terwijl een ander bestand geselecteerd is.</translation>
    </message>
    <message>
        <source>Run file ::: Run the code in this file.</source>
        <translation>Bestand uitvoeren ::: De code in dit bestand uitvoeren.</translation>
    </message>
    <message>
        <source>Run file as script ::: Run this file as a script (restarts the interpreter).</source>
        <translation>Bestand als script uitvoeren ::: Dit bestand als script uitvoeren (herstart de interpreter).</translation>
    </message>
    <message>
        <source>Use tabs</source>
        <translation>Tabs gebruiken</translation>
    </message>
    <message>
        <source>Use spaces</source>
        <translation>Spaties gebruiken</translation>
    </message>
    <message>
        <source>spaces</source>
        <translation>spaties</translation>
    </message>
    <message>
        <source>Reload from disk ::: Reload the current file from disk.</source>
        <translation>Opnieuw laden van schijf ::: Het huidige bestand opnieuw van schijf laden.</translation>
    </message>
    <message>
        <source>Save a copy as... ::: Create a backup of the current editor&apos;s contents.</source>
        <translation>Kopie opslaan als... ::: Een reservekopie maken van de inhoud van de huidige editor.</translation>
    </message>
    <message>
        <source>Export to PDF ::: Export current file to PDF (e.g. for printing).</source>
        <translation>Exporteren naar PDF ::: Het huidige bestand naar PDF exporteren (bijvoorbeeld om af te drukken).</translation>
    </message>
    <message>
        <source>Indentation ::: The indentation used of the current file.</source>
        <translation>Inspringing ::: De inspringing van het huidige bestand.</translation>
    </message>
    <message>
        <source>Syntax parser ::: The syntax parser of the current file.</source>
        <translation>Syntaxisparser ::: De syntaxisparser van het huidige bestand.</translation>
    </message>
    <message>
        <source>Line endings ::: The line ending character of the current file.</source>
        <translation>Regeleinden ::: Het regeleindeteken van het huidige bestand.</translation>
    </message>
    <message>
        <source>Restart Ruva ::: Restart the application.</source>
        <translation>Ruva herstarten ::: De toepassing opnieuw starten.</translation>
    </message>
    <message>
        <source>Check for the latest version.</source>
        <translation>Controleren op de nieuwste versie.</translation>
    </message>
    <message>
        <source>Your version of Ruva is: {}
</source>
        <translation>Uw versie van Ruva is: {}
</translation>
    </message>
    <message>
        <source>Latest available version is: {}

</source>
        <translation>De nieuwste beschikbare versie is: {}

</translation>
    </message>
    <message>
        <source>Do you want to open the download page?
</source>
        <translation>Wilt u de downloadpagina openen?
</translation>
    </message>
    <message>
        <source>The list of releases could not be fetched:

</source>
        <translation>De lijst met versies kon niet worden opgehaald:

</translation>
    </message>
    <message>
        <source>Ruva website ::: Open the Ruva website in your browser.</source>
        <translation>Website van Ruva ::: De website van Ruva openen in uw browser.</translation>
    </message>
    <message>
        <source>Ruva guide ::: Open the Ruva guide in your browser.</source>
        <translation>Handleiding van Ruva ::: De handleiding van Ruva openen in uw browser.</translation>
    </message>
    <message>
        <source>Ruva wizard ::: Get started quickly.</source>
        <translation>Ruva-wizard ::: Snel aan de slag.</translation>
    </message>
    <message>
        <source>Ask a question ::: Need help?</source>
        <translation>Een vraag stellen ::: Hulp nodig?</translation>
    </message>
    <message>
        <source>Report an issue ::: Did you find a bug in Ruva, or do you have a feature request?</source>
        <translation>Een probleem melden ::: Een fout in Ruva gevonden, of een wens voor een nieuwe functie?</translation>
    </message>
    <message>
        <source>Check for updates ::: Are you using the latest version?</source>
        <translation>Controleren op updates ::: Gebruikt u de nieuwste versie?</translation>
    </message>
    <message>
        <source>About Ruva ::: More information about Ruva.</source>
        <translation>Over Ruva ::: Meer informatie over Ruva.</translation>
    </message>
    <message>
        <source>Run file as script ::: Save and run the current file as a script in a restarted shell.</source>
        <translation>Bestand als script uitvoeren ::: Het huidige bestand opslaan en als script uitvoeren in een herstarte shell.</translation>
    </message>
    <message>
        <source>Run main file as script ::: Save and run the main file as a script in a restarted shell.</source>
        <translation>Hoofdbestand als script uitvoeren ::: Het hoofdbestand opslaan en als script uitvoeren in een herstarte shell.</translation>
    </message>
    <message>
        <source>Execute selection ::: Execute the current editor&apos;s selected lines, selected words on the current line, or current line if there is no selection.</source>
        <translation>Selectie uitvoeren ::: De geselecteerde regels, de geselecteerde woorden op de huidige regel, of zonder selectie de huidige regel uitvoeren.</translation>
    </message>
    <message>
        <source>Execute line and print result ::: Execute the whole line at the cursor position in the editor, and print the result.</source>
        <translation>Regel uitvoeren en resultaat tonen ::: De hele regel bij de cursor in de editor uitvoeren en het resultaat tonen.</translation>
    </message>
    <message>
        <source>Execute cell ::: Execute the current editors&apos;s cell in the current shell.</source>
        <translation>Cel uitvoeren ::: De cel van de huidige editor uitvoeren in de huidige shell.</translation>
    </message>
    <message>
        <source>Execute file ::: Execute the current file in the current shell.</source>
        <translation>Bestand uitvoeren ::: Het huidige bestand uitvoeren in de huidige shell.</translation>
    </message>
    <message>
        <source>Execute main file ::: Execute the main file in the current shell.</source>
        <translation>Hoofdbestand uitvoeren ::: Het hoofdbestand uitvoeren in de huidige shell.</translation>
    </message>
    <message>
        <source>Execute selection and advance</source>
        <translation>Selectie uitvoeren en verder</translation>
    </message>
    <message>
        <source>Execute cell and advance ::: Execute the current editors&apos;s cell and advance to the next cell.</source>
        <translation>Cel uitvoeren en verder ::: De cel van de huidige editor uitvoeren en naar de volgende cel gaan.</translation>
    </message>
    <message>
        <source>Change directory when executing file ::: like Run File As Script does</source>
        <translation>Van map wisselen bij het uitvoeren van een bestand ::: zoals &apos;Bestand als script uitvoeren&apos; doet</translation>
    </message>
    <message>
        <source>Help on running code ::: Open the ruva wizard at the page about running code.</source>
        <translation>Hulp bij het uitvoeren van code ::: De Ruva-wizard openen op de pagina over het uitvoeren van code.</translation>
    </message>
    <message>
        <source>No shell to run code in.</source>
        <translation>Er is geen shell om code in uit te voeren.</translation>
    </message>
    <message>
        <source>There is no main file selected.</source>
        <translation>Er is geen hoofdbestand gekozen.</translation>
    </message>
    <message>
        <source>No editor selected.</source>
        <translation>Geen editor geselecteerd.</translation>
    </message>
    <message>
        <source>Could not run</source>
        <translation>Kon niet uitvoeren</translation>
    </message>
    <message>
        <source>selection</source>
        <translation>selectie</translation>
    </message>
    <message>
        <source>cell</source>
        <translation>cel</translation>
    </message>
    <message>
        <source>main file</source>
        <translation>hoofdbestand</translation>
    </message>
    <message>
        <source>file</source>
        <translation>bestand</translation>
    </message>
    <message>
        <source> (as script)</source>
        <translation> (als script)</translation>
    </message>
    <message>
        <source>Could not run script.</source>
        <translation>Het script kon niet worden uitgevoerd.</translation>
    </message>
    <message>
        <source>Could not save the file.</source>
        <translation>Het bestand kon niet worden opgeslagen.</translation>
    </message>
    <message>
        <source>The language has been changed. 
Ruva needs to restart for the change to take effect.</source>
        <translation>De taal is gewijzigd. 
Ruva moet herstarten voordat de wijziging werkt.</translation>
    </message>
    <message>
        <source>Accept autocompletion with:</source>
        <translation>Aanvulling accepteren met:</translation>
    </message>
    <message>
        <source>Autocomplete keywords ::: The autocompletion list includes keywords.</source>
        <translation>Sleutelwoorden aanvullen ::: De aanvullijst bevat ook sleutelwoorden.</translation>
    </message>
    <message>
        <source>Auto close quotes ::: Auto close single and double quotes.</source>
        <translation>Aanhalingstekens sluiten ::: Enkele en dubbele aanhalingstekens automatisch sluiten.</translation>
    </message>
    <message>
        <source>Auto close brackets ::: Auto close ( { [ ] } ).</source>
        <translation>Haakjes sluiten ::: Haakjes ( { [ ] } ) automatisch sluiten.</translation>
    </message>
    <message>
        <source>Automatically indent ::: Indent when pressing enter after a colon.</source>
        <translation>Automatisch inspringen ::: Inspringen bij Enter na een dubbele punt.</translation>
    </message>
    <message>
        <source>Enable calltips ::: Show calltips with function signatures.</source>
        <translation>Aanroeptips tonen ::: Aanroeptips met de signatuur van functies tonen.</translation>
    </message>
    <message>
        <source>Autocompletion</source>
        <translation>Automatisch aanvullen</translation>
    </message>
    <message>
        <source>Edit key mappings... ::: Edit the shortcuts for menu items.</source>
        <translation>Sneltoetsen bewerken... ::: De sneltoetsen van menu-items bewerken.</translation>
    </message>
    <message>
        <source>Edit syntax styles... ::: Change the coloring of your code.</source>
        <translation>Syntaxisstijlen bewerken... ::: De kleuren van uw code wijzigen.</translation>
    </message>
    <message>
        <source>Select language ::: The language used by Ruva.</source>
        <translation>Taal kiezen ::: De taal van Ruva.</translation>
    </message>
    <message>
        <source>Language changed</source>
        <translation>Taal gewijzigd</translation>
    </message>
    <message>
        <source>Advanced settings... ::: Configure Ruva even further.</source>
        <translation>Geavanceerde instellingen... ::: Ruva nog verder instellen.</translation>
    </message>
    <message>
        <source>Edit shell configurations... ::: Add new shell configs and edit interpreter properties.</source>
        <translation>Shellconfiguraties bewerken... ::: Nieuwe shellconfiguraties toevoegen en eigenschappen van interpreters bewerken.</translation>
    </message>
    <message>
        <source>New shell ... ::: Create new shell to run code in.</source>
        <translation>Nieuwe shell ... ::: Een nieuwe shell maken om code in uit te voeren.</translation>
    </message>
    <message>
        <source>Could not change dir</source>
        <translation>Kon niet van map wisselen</translation>
    </message>
    <message>
        <source>Open current directory in file browser</source>
        <translation>Huidige map openen in de bestandsbrowser</translation>
    </message>
    <message>
        <source>Change current directory to the file browser&apos;s path</source>
        <translation>Huidige map wijzigen naar de map van de bestandsbrowser</translation>
    </message>
    <message>
        <source>Change current directory to editor file path</source>
        <translation>Huidige map wijzigen naar de map van het bestand in de editor</translation>
    </message>
    <message>
        <source>Could not determine the current working directory.</source>
        <translation>De huidige werkmap kon niet worden bepaald.</translation>
    </message>
    <message>
        <source>The file has not been saved yet.</source>
        <translation>Het bestand is nog niet opgeslagen.</translation>
    </message>
    <message>
        <source>Edit shell configurations...</source>
        <translation>Shellconfiguraties bewerken...</translation>
    </message>
    <message>
        <source>Create shell {}: ({})</source>
        <translation>Shell {} maken: ({})</translation>
    </message>
    <message>
        <source>Clear all {} breakpoints</source>
        <translation>Alle {} breekpunten wissen</translation>
    </message>
    <message>
        <source>Reload tools ::: For people who develop tools.</source>
        <translation>Hulpmiddelen opnieuw laden ::: Voor wie hulpmiddelen ontwikkelt.</translation>
    </message>
    <message>
        <source>Zoom in</source>
        <translation>Inzoomen</translation>
    </message>
    <message>
        <source>Zoom out</source>
        <translation>Uitzoomen</translation>
    </message>
    <message>
        <source>Zoom reset</source>
        <translation>Zoom herstellen</translation>
    </message>
    <message>
        <source>default</source>
        <translation>standaard</translation>
    </message>
    <message>
        <source>Select shell ::: Focus the cursor on the current shell.</source>
        <translation>Shell kiezen ::: De cursor in de huidige shell zetten.</translation>
    </message>
    <message>
        <source>Select editor ::: Focus the cursor on the current editor.</source>
        <translation>Editor kiezen ::: De cursor in de huidige editor zetten.</translation>
    </message>
    <message>
        <source>Views ::: Switch between defined window and panel geometries</source>
        <translation>Weergaven ::: Wisselen tussen opgeslagen indelingen van venster en panelen</translation>
    </message>
    <message>
        <source>Show status bar ::: Show status bar.</source>
        <translation>Statusbalk tonen ::: De statusbalk tonen.</translation>
    </message>
    <message>
        <source>Next cell ::: Advance to the next cell.</source>
        <translation>Volgende cel ::: Naar de volgende cel gaan.</translation>
    </message>
    <message>
        <source>Previous object ::: Go back to the previous top-level structure.</source>
        <translation>Vorig object ::: Terug naar de vorige structuur op het hoogste niveau.</translation>
    </message>
    <message>
        <source>Next object ::: Advance to the next top-level structure.</source>
        <translation>Volgend object ::: Naar de volgende structuur op het hoogste niveau gaan.</translation>
    </message>
    <message>
        <source>None</source>
        <translation>Geen</translation>
    </message>
    <message>
        <source>Location of long line indicator ::: The location of the long-line-indicator.</source>
        <translation>Plaats van de lange-regelmarkering ::: De plaats van de markering voor lange regels.</translation>
    </message>
    <message>
        <source>Font</source>
        <translation>Lettertype</translation>
    </message>
    <message>
        <source>Zooming</source>
        <translation>Zoomen</translation>
    </message>
    <message>
        <source>Qt theme ::: The styling of the user interface widgets.</source>
        <translation>Qt-thema ::: De stijl van de onderdelen van de gebruikersinterface.</translation>
    </message>
    <message>
        <source>Paste and select ::: Paste the text that is now on the clipboard and keep it selected in order to change its indentation.</source>
        <translation>Plakken en selecteren ::: De tekst van het klembord plakken en geselecteerd houden om de inspringing te wijzigen.</translation>
    </message>
    <message>
        <source>Go to line ::: Go to a specific line number.</source>
        <translation>Naar regel ::: Naar een bepaald regelnummer gaan.</translation>
    </message>
    <message>
        <source>Duplicate line ::: Duplicate the selected line(s).</source>
        <translation>Regel dupliceren ::: De geselecteerde regel(s) dupliceren.</translation>
    </message>
    <message>
        <source>Delete line ::: Delete the selected line(s).</source>
        <translation>Regel verwijderen ::: De geselecteerde regel(s) verwijderen.</translation>
    </message>
    <message>
        <source>Toggle breakpoint ::: Toggle breakpoint on the current line.</source>
        <translation>Breekpunt wisselen ::: Een breekpunt op de huidige regel zetten of weghalen.</translation>
    </message>
    <message>
        <source>Jump to previous breakpoint ::: Jump to the closest breakpoint above the current line.</source>
        <translation>Naar vorig breekpunt ::: Naar het dichtstbijzijnde breekpunt boven de huidige regel springen.</translation>
    </message>
    <message>
        <source>Jump to next breakpoint ::: Jump to the closest breakpoint below the current line.</source>
        <translation>Naar volgend breekpunt ::: Naar het dichtstbijzijnde breekpunt onder de huidige regel springen.</translation>
    </message>
    <message>
        <source>Toggle Case ::: Change selected text to lower or upper case</source>
        <translation>Hoofdletters wisselen ::: De geselecteerde tekst naar kleine letters of hoofdletters omzetten</translation>
    </message>
    <message>
        <source>No autocompletion</source>
        <translation>Geen automatisch aanvullen</translation>
    </message>
    <message>
        <source>Automatic popup</source>
        <translation>Automatische popup</translation>
    </message>
    <message>
        <source>Only show popup when pressing Tab</source>
        <translation>Popup alleen tonen bij Tab</translation>
    </message>
    <message>
        <source>Clear screen ::: Clear the screen.</source>
        <translation>Scherm wissen ::: Het scherm wissen.</translation>
    </message>
    <message>
        <source>Interrupt ::: Interrupt the current running code (does not work for extension code).</source>
        <translation>Onderbreken ::: De code die nu loopt onderbreken (werkt niet voor extensiecode).</translation>
    </message>
    <message>
        <source>Pause ::: Pause the current running code.</source>
        <translation>Pauzeren ::: De code die nu loopt pauzeren.</translation>
    </message>
    <message>
        <source>Restart ::: Terminate and restart the interpreter.</source>
        <translation>Herstarten ::: De interpreter beëindigen en opnieuw starten.</translation>
    </message>
    <message>
        <source>Close ::: Terminate the interpreter and close the shell.</source>
        <translation>Sluiten ::: De interpreter beëindigen en de shell sluiten.</translation>
    </message>
    <message>
        <source>Postmortem: debug from last traceback</source>
        <translation>Postmortem: debuggen vanaf de laatste traceback</translation>
    </message>
    <message>
        <source>Debug next: proceed until next line</source>
        <translation>Debug volgende: doorgaan tot de volgende regel</translation>
    </message>
    <message>
        <source>Debug step into: proceed one step</source>
        <translation>Debug stap in: één stap verder</translation>
    </message>
    <message>
        <source>Debug return: proceed until returns</source>
        <translation>Debug terug: doorgaan tot de functie terugkeert</translation>
    </message>
    <message>
        <source>Debug jump: set the next line to be executed ::: Sets the next line to be executed to the current selected line in the editor.</source>
        <translation>Debug springen: de volgende uit te voeren regel kiezen ::: Maakt de geselecteerde regel in de editor de volgende regel die wordt uitgevoerd.</translation>
    </message>
    <message>
        <source>Debug continue: proceed to next breakpoint</source>
        <translation>Debug doorgaan: doorgaan tot het volgende breekpunt</translation>
    </message>
    <message>
        <source>Stop debugging</source>
        <translation>Debuggen stoppen</translation>
    </message>
    <message>
        <source>Show whitespace ::: Show spaces and tabs.</source>
        <translation>Witruimte tonen ::: Spaties en tabs tonen.</translation>
    </message>
    <message>
        <source>Show line endings ::: Show the end of each line.</source>
        <translation>Regeleinden tonen ::: Het einde van elke regel tonen.</translation>
    </message>
    <message>
        <source>Show indentation guides ::: Show vertical lines to indicate indentation.</source>
        <translation>Inspringhulplijnen tonen ::: Verticale lijnen tonen die de inspringing aangeven.</translation>
    </message>
    <message>
        <source>Wrap long lines ::: Wrap lines that do not fit on the screen (i.e. no horizontal scrolling).</source>
        <translation>Lange regels afbreken ::: Regels die niet op het scherm passen afbreken (geen horizontaal schuiven).</translation>
    </message>
    <message>
        <source>Highlight current line ::: Highlight the line where the cursor is.</source>
        <translation>Huidige regel markeren ::: De regel met de cursor markeren.</translation>
    </message>
    <message>
        <source>Highlight brackets ::: Highlight matched and unmatched brackets.</source>
        <translation>Haakjes markeren ::: Passende en niet-passende haakjes markeren.</translation>
    </message>
</context>
<context>
    <name>menu dialog</name>
    <message>
        <source>Ruva version: &lt;u&gt;%1%2&lt;/u&gt;&lt;br /&gt;Platform: %3&lt;br /&gt;Qt version: %4&lt;br /&gt;</source>
        <translation>Versie van Ruva: &lt;u&gt;%1%2&lt;/u&gt;&lt;br /&gt;Platform: %3&lt;br /&gt;Versie van Qt: %4&lt;br /&gt;</translation>
    </message>
    <message>
        <source> (binary)</source>
        <translation> (binair)</translation>
    </message>
    <message>
        <source> (source)</source>
        <translation> (broncode)</translation>
    </message>
    <message>
        <source>Ruva source: %1&lt;br /&gt;Config file: %2&lt;br /&gt;User data: %3&lt;br /&gt;</source>
        <translation>Broncode van Ruva: %1&lt;br /&gt;Instellingenbestand: %2&lt;br /&gt;Gebruikersgegevens: %3&lt;br /&gt;</translation>
    </message>
    <message>
        <source>Code, run and look at your data, all in one place.</source>
        <translation>Code schrijven, uitvoeren en uw gegevens bekijken, alles op één plek.</translation>
    </message>
    <message>
        <source>Version info</source>
        <translation>Versie-informatie</translation>
    </message>
    <message>
        <source>Ruva directories</source>
        <translation>Mappen van Ruva</translation>
    </message>
    <message>
        <source>&lt;h4&gt;License&lt;/h4&gt;&lt;p&gt;Ruva is free and open source software: use it, study it, change it and pass it on. The icons and images come from freely licensed sets, listed with their licenses in resources/LICENSES.md.&lt;/p&gt;&lt;h4&gt;Contributors&lt;/h4&gt;&lt;p&gt;Ruva is written by its contributors, who work on it in the open.&lt;/p&gt;&lt;h4&gt;Acknowledgements&lt;/h4&gt;&lt;p&gt;Ruva is built on Qt and Python, and on the work of everyone who reports problems and suggests improvements.&lt;/p&gt;</source>
        <translation>&lt;h4&gt;Licentie&lt;/h4&gt;&lt;p&gt;Ruva is vrije en open-source software: gebruik het, bestudeer het, pas het aan en geef het door. De pictogrammen en afbeeldingen komen uit vrij gelicentieerde sets, met hun licenties vermeld in resources/LICENSES.md.&lt;/p&gt;&lt;h4&gt;Bijdragers&lt;/h4&gt;&lt;p&gt;Ruva wordt geschreven door zijn bijdragers, die er in het openbaar aan werken.&lt;/p&gt;&lt;h4&gt;Dankwoord&lt;/h4&gt;&lt;p&gt;Ruva is gebouwd op Qt en Python, en op het werk van iedereen die problemen meldt en verbeteringen voorstelt.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>About Ruva</source>
        <translation>Over Ruva</translation>
    </message>
    <message>
        <source>General</source>
        <translation>Algemeen</translation>
    </message>
    <message>
        <source>&lt;enter key combination here&gt;</source>
        <translation>&lt;voer hier een toetscombinatie in&gt;</translation>
    </message>
    <message>
        <source>Edit shortcut mapping</source>
        <translation>Sneltoets bewerken</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>Wissen</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>Toepassen</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuleren</translation>
    </message>
    <message>
        <source>Some shortcuts such as Ctrl+Shift+2 cannot be detected automatically because they would appear as Ctrl+Shift+@ on a US keyboard, for example.
As a workaround, press the shortcut without the Shift key and click this button afterwards to add the Shift.</source>
        <translation>Sommige sneltoetsen, zoals Ctrl+Shift+2, worden niet automatisch herkend, omdat ze op een Amerikaans toetsenbord bijvoorbeeld als Ctrl+Shift+@ verschijnen.
Druk in dat geval de sneltoets zonder Shift in en klik daarna op deze knop om Shift toe te voegen.</translation>
    </message>
    <message>
        <source>Set the {} shortcut for:
{}</source>
        <translation>Stel de {} sneltoets in voor:
{}</translation>
    </message>
    <message>
        <source>primary</source>
        <translation>eerste</translation>
    </message>
    <message>
        <source>secondary</source>
        <translation>tweede</translation>
    </message>
    <message>
        <source>Warning: shortcut already in use for:
</source>
        <translation>Let op: sneltoets is al in gebruik voor:
</translation>
    </message>
    <message>
        <source>Menu action</source>
        <translation>Menuactie</translation>
    </message>
    <message>
        <source>Shortcut 1</source>
        <translation>Sneltoets 1</translation>
    </message>
    <message>
        <source>Shortcut 2</source>
        <translation>Sneltoets 2</translation>
    </message>
    <message>
        <source>Shortcut mappings</source>
        <translation>Sneltoetsen</translation>
    </message>
</context>
<context>
    <name>ruva::DebugStack</name>
    <message>
        <source>Stack</source>
        <translation>Stapel</translation>
    </message>
</context>
<context>
    <name>ruva::HistList</name>
    <message>
        <source>Editor tab history</source>
        <translation>Geschiedenis van editortabbladen</translation>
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
        <translation>&lt;br /&gt;%1&lt;br /&gt;&lt;br /&gt;
U kunt &lt;a href=&apos;usefound&apos;&gt;deze&amp;nbsp;omgeving&amp;nbsp;gebruiken&lt;/a&gt;
(aanbevolen), of zelf een interpreter opgeven
door de exe in te stellen in de &lt;a href=&apos;config&apos;&gt;shell&amp;nbsp;configuratie&lt;/a&gt;.
&lt;br /&gt;&lt;br /&gt;Klik op een van de koppelingen hierboven, of &lt;a href=&apos;refresh&apos;&gt;vernieuw&lt;/a&gt;.</translation>
    </message>
    <message>
        <source>Ruva detected a conda environment in:</source>
        <translation>Ruva heeft een conda-omgeving gevonden in:</translation>
    </message>
    <message>
        <source>Ruva detected a Python interpreter in:</source>
        <translation>Ruva heeft een Python-interpreter gevonden in:</translation>
    </message>
    <message>
        <source>Ruva detected a Python interpreter,
but it is Python 2. We strongly recommend using Python 3 instead.
&lt;br /&gt;&lt;br /&gt;
If you installed %1 or %2 in a non-default location,
or if you want to manually specify an interpreter,
set the exe in the &lt;a href=&apos;config&apos;&gt;shell&amp;nbsp;config&lt;/a&gt;.
&lt;br /&gt;&lt;br /&gt;Click one of the links above, or &lt;a href=&apos;refresh&apos;&gt;refresh&lt;/a&gt;.</source>
        <translation>Ruva heeft een Python-interpreter gevonden,
maar het is Python 2. We raden sterk aan Python 3 te gebruiken.
&lt;br /&gt;&lt;br /&gt;
Als u %1 of %2 op een andere dan de standaardplek hebt geïnstalleerd,
of als u zelf een interpreter wilt opgeven,
stel dan de exe in in de &lt;a href=&apos;config&apos;&gt;shell&amp;nbsp;configuratie&lt;/a&gt;.
&lt;br /&gt;&lt;br /&gt;Klik op een van de koppelingen hierboven, of &lt;a href=&apos;refresh&apos;&gt;vernieuw&lt;/a&gt;.</translation>
    </message>
    <message>
        <source>Ruva did not detect any Python interpreters.
We recomment installing %1 or %2
(and click &lt;a href=&apos;refresh&apos;&gt;refresh&lt;/a&gt; when done).
&lt;br /&gt;&lt;br /&gt;
If you installed Python or Miniconda in a non-default location,
or if you want to manually specify the interpreter,
set the exe in the &lt;a href=&apos;config&apos;&gt;shell&amp;nbsp;config&lt;/a&gt;.</source>
        <translation>Ruva heeft geen Python-interpreters gevonden.
We raden aan %1 of %2 te installeren
(en daarna op &lt;a href=&apos;refresh&apos;&gt;vernieuwen&lt;/a&gt; te klikken).
&lt;br /&gt;&lt;br /&gt;
Als u Python of Miniconda op een andere dan de standaardplek hebt geïnstalleerd,
of als u zelf de interpreter wilt opgeven,
stel dan de exe in in de &lt;a href=&apos;config&apos;&gt;shell&amp;nbsp;configuratie&lt;/a&gt;.</translation>
    </message>
    <message>
        <source>Detecting interpreters ...</source>
        <translation>Interpreters zoeken ...</translation>
    </message>
    <message>
        <source>Happy coding!</source>
        <translation>Veel programmeerplezier!</translation>
    </message>
    <message>
        <source>Python executable</source>
        <translation>Python-programma</translation>
    </message>
</context>
<context>
    <name>ruva::MainWindow</name>
    <message>
        <source>Shells</source>
        <translation>Shells</translation>
    </message>
    <message>
        <source>Ruva, the interactive Python environment</source>
        <translation>Ruva, de interactieve Python-omgeving</translation>
    </message>
    <message>
        <source>unsaved</source>
        <translation>niet opgeslagen</translation>
    </message>
</context>
<context>
    <name>ruva::KernelSession</name>
    <message>
        <source>The kernel process ended.</source>
        <translation>Het kernelproces is beëindigd.</translation>
    </message>
</context>
<context>
    <name>ruva::PythonShell</name>
    <message>
        <source>Lost connection with broker:
</source>
        <translation>Verbinding met de broker verloren:
</translation>
    </message>
</context>
<context>
    <name>ruva::ShellControl</name>
    <message>
        <source>without gui</source>
        <translation>zonder gui</translation>
    </message>
    <message>
        <source>with %1 gui</source>
        <translation>met %1-gui</translation>
    </message>
    <message>
        <source>Warming up ...</source>
        <translation>Opwarmen ...</translation>
    </message>
    <message>
        <source>Click to select shell.</source>
        <translation>Klik om een shell te kiezen.</translation>
    </message>
    <message>
        <source>No shell selected</source>
        <translation>Geen shell gekozen</translation>
    </message>
</context>
<context>
    <name>ruva::ShellStackWidget</name>
    <message>
        <source>New shell ...</source>
        <translation>Nieuwe shell ...</translation>
    </message>
    <message>
        <source>Create new shell to run code in.</source>
        <translation>Een nieuwe shell maken om code in uit te voeren.</translation>
    </message>
    <message>
        <source>Create shell %1: (%2)</source>
        <translation>Shell %1 maken: (%2)</translation>
    </message>
</context>
<context>
    <name>ruva::StatusBar</name>
    <message>
        <source>Line: %1, Column: %2, Sel.: %3 </source>
        <translation>Regel: %1, kolom: %2, sel.: %3 </translation>
    </message>
</context>
<context>
    <name>ruvalogger</name>
    <message>
        <source>Logger</source>
        <translation>Logboek</translation>
    </message>
</context>
<context>
    <name>search</name>
    <message>
        <source>Hide search widget (Escape)</source>
        <translation>Zoekbalk verbergen (Escape)</translation>
    </message>
    <message>
        <source>Find pattern</source>
        <translation>Zoekpatroon</translation>
    </message>
    <message>
        <source>Previous</source>
        <translation>Vorige</translation>
    </message>
    <message>
        <source>Find previous occurrence of the pattern.</source>
        <translation>De vorige plek van het patroon zoeken.</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>Volgende</translation>
    </message>
    <message>
        <source>Find next occurrence of the pattern.</source>
        <translation>De volgende plek van het patroon zoeken.</translation>
    </message>
    <message>
        <source>Replace pattern</source>
        <translation>Vervangpatroon</translation>
    </message>
    <message>
        <source>Replace</source>
        <translation>Vervangen</translation>
    </message>
    <message>
        <source>Replace this match.</source>
        <translation>Deze overeenkomst vervangen.</translation>
    </message>
    <message>
        <source>one</source>
        <translation>één</translation>
    </message>
    <message>
        <source>all in this file</source>
        <translation>alle in dit bestand</translation>
    </message>
    <message>
        <source>all in all files</source>
        <translation>alle in alle bestanden</translation>
    </message>
    <message>
        <source>Match case</source>
        <translation>Hoofdlettergevoelig</translation>
    </message>
    <message>
        <source>Find words that match case.</source>
        <translation>Woorden zoeken met dezelfde hoofdletters.</translation>
    </message>
    <message>
        <source>RegExp</source>
        <translation>RegExp</translation>
    </message>
    <message>
        <source>Find using regular expressions.</source>
        <translation>Zoeken met reguliere expressies.</translation>
    </message>
    <message>
        <source>Whole words</source>
        <translation>Hele woorden</translation>
    </message>
    <message>
        <source>Find only whole words.</source>
        <translation>Alleen hele woorden zoeken.</translation>
    </message>
    <message>
        <source>Auto hide</source>
        <translation>Automatisch verbergen</translation>
    </message>
    <message>
        <source>Hide search/replace when unused for 10 s.</source>
        <translation>Zoeken/vervangen verbergen als het 10 s niet gebruikt is.</translation>
    </message>
</context>
<context>
    <name>shell</name>
    <message>
        <source>Mixed tabs and spaces</source>
        <translation>Tabs en spaties gemengd</translation>
    </message>
    <message>
        <source>Whitespace differs from document setting</source>
        <translation>Witruimte wijkt af van de instelling van het document</translation>
    </message>
</context>
<context>
    <name>shell config</name>
    <message>
        <source>Shell config {}</source>
        <translation>Shellconfiguratie {}</translation>
    </message>
    <message>
        <source>Shell configurations</source>
        <translation>Shellconfiguraties</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuleren</translation>
    </message>
    <message>
        <source>Done</source>
        <translation>Klaar</translation>
    </message>
    <message>
        <source>Use system default</source>
        <translation>Standaard van het systeem gebruiken</translation>
    </message>
    <message>
        <source>... Python code to run before integrating the GUI ...</source>
        <translation>... Python-code om uit te voeren vóór het koppelen van de GUI ...</translation>
    </message>
    <message>
        <source>... Python code to run after integrating the GUI ...</source>
        <translation>... Python-code om uit te voeren na het koppelen van de GUI ...</translation>
    </message>
    <message>
        <source>File to run at startup</source>
        <translation>Bestand om bij het starten uit te voeren</translation>
    </message>
    <message>
        <source>Code to run at startup</source>
        <translation>Code om bij het starten uit te voeren</translation>
    </message>
</context>
<context>
    <name>splash</name>
    <message>
        <source>This is &lt;b&gt;Ruva&lt;/b&gt;&lt;br /&gt;the Python IDE for scientific computing</source>
        <translation>Dit is &lt;b&gt;Ruva&lt;/b&gt;&lt;br /&gt;de Python-IDE voor wetenschappelijk rekenwerk</translation>
    </message>
    <message>
        <source>Version</source>
        <translation>Versie</translation>
    </message>
    <message>
        <source>Ruva is open source software and freely available for everyone.</source>
        <translation>Ruva is open-source software en vrij beschikbaar voor iedereen.</translation>
    </message>
</context>
<context>
    <name>wizard</name>
    <message>
        <source>Step</source>
        <translation>Stap</translation>
    </message>
    <message>
        <source>Getting started with Ruva</source>
        <translation>Aan de slag met Ruva</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Stoppen</translation>
    </message>
    <message>
        <source>Select language</source>
        <translation>Kies een taal</translation>
    </message>
    <message>
        <source>This wizard can be opened using &apos;Help &gt; Ruva wizard&apos;</source>
        <translation>Deze wizard is te openen via &apos;Help &gt; Ruva-wizard&apos;</translation>
    </message>
    <message>
        <source>Language changed</source>
        <translation>Taal gewijzigd</translation>
    </message>
    <message>
        <source>The language has been changed for this wizard.
Ruva needs to be restarted for the change to take effect application-wide.</source>
        <translation>De taal van deze wizard is gewijzigd.
Ruva moet opnieuw starten voordat de wijziging overal werkt.</translation>
    </message>
    <message>
        <source>Welcome to {}!</source>
        <translation>Welkom bij {}!</translation>
    </message>
    <message>
        <source>A few pages that show what Ruva offers and how its parts fit together. Press Next to go on, or Stop at any time.</source>
        <translation>Een paar pagina&apos;s die laten zien wat Ruva biedt en hoe de onderdelen samenwerken. Druk op Volgende om verder te gaan, of op elk moment op Stoppen.</translation>
    </message>
    <message>
        <source>Ruva is an IDE for Python that runs on Windows, macOS and Linux. It is built around *interactivity* and *introspection*: you try code as you write it and look into your live objects, which suits scientific work well.</source>
        <translation>Ruva is een IDE voor Python die werkt op Windows, macOS en Linux. Ze draait om *interactiviteit* en *introspectie*: u probeert code uit terwijl u schrijft en kijkt in uw levende objecten, wat goed past bij wetenschappelijk werk.</translation>
    </message>
    <message>
        <source>Ruva consists of two main components</source>
        <translation>Ruva bestaat uit twee hoofdonderdelen</translation>
    </message>
    <message>
        <source>Type a command in the *shell* and it runs at once. Or write your code in the *editor* and run it, in pieces or as a whole, from there.</source>
        <translation>Typ een opdracht in de *shell* en die wordt meteen uitgevoerd. Of schrijf uw code in de *editor* en voer haar van daaruit uit, in stukken of in zijn geheel.</translation>
    </message>
    <message>
        <source>Whatever you run from the editor goes to the current shell, so the results stay there for you to examine.</source>
        <translation>Alles wat u vanuit de editor uitvoert, gaat naar de huidige shell; de resultaten blijven daar om te bekijken.</translation>
    </message>
    <message>
        <source>The editor is where you write your code</source>
        <translation>In de editor schrijft u uw code</translation>
    </message>
    <message>
        <source>Every open file has its own tab in the *editor*. The context menu of a tab (right mouse button) saves, runs or closes that file, among other things.</source>
        <translation>Elk geopend bestand heeft een eigen tabblad in de *editor*. Het contextmenu van een tabblad (rechtermuisknop) kan dat bestand onder meer opslaan, uitvoeren of sluiten.</translation>
    </message>
    <message>
        <source>The same menu marks a file as the *main file* of your project. Its tab then shows a star, and the Run menu can run it whichever file you are looking at.</source>
        <translation>Met hetzelfde menu maakt u een bestand het *hoofdbestand* van uw project. Het tabblad toont dan een ster, en het menu Uitvoeren kan het uitvoeren welk bestand u ook bekijkt.</translation>
    </message>
    <message>
        <source>The shell is where your code gets executed</source>
        <translation>In de shell wordt uw code uitgevoerd</translation>
    </message>
    <message>
        <source>At start-up Ruva opens a *shell* with the default configuration. You can open more shells beside it, each with its own interpreter, so different Python versions can run side by side.</source>
        <translation>Bij het starten opent Ruva een *shell* met de standaardconfiguratie. U kunt er meer shells naast openen, elk met een eigen interpreter, zodat verschillende Python-versies naast elkaar kunnen draaien.</translation>
    </message>
    <message>
        <source>Each shell is a separate process. While one is busy, Ruva itself stays responsive: you can go on editing, or run code in another shell.</source>
        <translation>Elke shell is een apart proces. Terwijl er een bezig is, blijft Ruva zelf reageren: u kunt doorgaan met bewerken of code uitvoeren in een andere shell.</translation>
    </message>
    <message>
        <source>Configuring shells</source>
        <translation>Shells instellen</translation>
    </message>
    <message>
        <source>A shell can run the event loop of a *GUI toolkit* next to your code, so that windows and plots stay alive while you keep typing commands.</source>
        <translation>Een shell kan de gebeurtenislus van een *GUI-toolkit* naast uw code laten draaien, zodat vensters en grafieken blijven werken terwijl u opdrachten blijft typen.</translation>
    </message>
    <message>
        <source>&apos;Shell &gt; Edit shell configurations&apos; lets you add and change *shell configurations*: the interpreter, the toolkit, the start folder, an extra Python path and more.</source>
        <translation>Met &apos;Shell &gt; Shellconfiguraties bewerken&apos; voegt u *shellconfiguraties* toe en wijzigt u ze: de interpreter, de toolkit, de startmap, een extra Python-pad en meer.</translation>
    </message>
    <message>
        <source>Running code</source>
        <translation>Code uitvoeren</translation>
    </message>
    <message>
        <source>The &apos;Run&apos; menu offers several ways to run the code of the editor:</source>
        <translation>Het menu &apos;Uitvoeren&apos; biedt verschillende manieren om de code van de editor uit te voeren:</translation>
    </message>
    <message>
        <source>*Execute selection:* runs the selected lines, the selected words of one line, or the current line when nothing is selected.
*Execute line and print result:* runs the line at the cursor and shows the value it gives.
*Execute cell:* a cell is everything between two lines starting with &apos;##&apos;.
*Execute file:* run all the code in the current file.
*Execute main file:* run the code in the main file.</source>
        <translation>*Selectie uitvoeren:* voert de geselecteerde regels uit, de geselecteerde woorden van één regel, of de huidige regel als er niets geselecteerd is.
*Regel uitvoeren en resultaat tonen:* voert de regel bij de cursor uit en toont de waarde die hij oplevert.
*Cel uitvoeren:* een cel is alles tussen twee regels die beginnen met &apos;##&apos;.
*Bestand uitvoeren:* voert alle code in het huidige bestand uit.
*Hoofdbestand uitvoeren:* voert de code in het hoofdbestand uit.</translation>
    </message>
    <message>
        <source>Interactive mode vs running as script</source>
        <translation>Interactieve modus tegenover uitvoeren als script</translation>
    </message>
    <message>
        <source>A file can be executed in the shell as it is (*interactive mode*), or run as a *script*. A script gets a freshly restarted shell, so that nothing of earlier work gets in the way, just as when Python runs the file from a terminal.</source>
        <translation>Een bestand kan zoals het is in de shell worden uitgevoerd (*interactieve modus*), of als *script*. Een script krijgt een vers herstarte shell, zodat niets van eerder werk in de weg zit, net als wanneer Python het bestand vanuit een terminal uitvoert.</translation>
    </message>
    <message>
        <source>In interactive mode the variables of the shell stay, and you can go on using them.
As a script, the file is saved first, the shell restarts, and the script&apos;s folder becomes the working directory.</source>
        <translation>In de interactieve modus blijven de variabelen van de shell bestaan en kunt u ze blijven gebruiken.
Als script wordt het bestand eerst opgeslagen, herstart de shell en wordt de map van het script de werkmap.</translation>
    </message>
    <message>
        <source>Debugging code and execution control (1/2)</source>
        <translation>Code debuggen en de uitvoering sturen (1/2)</translation>
    </message>
    <message>
        <source>A running program can be *interrupted* with the shell&apos;s interrupt button or Ctrl+I. After an error, *post mortem debugging* brings you to the place where it happened.</source>
        <translation>Een lopend programma kunt u *onderbreken* met de onderbreekknop van de shell of Ctrl+I. Na een fout brengt *postmortem debuggen* u naar de plek waar die optrad.</translation>
    </message>
    <message>
        <source>*Pause* stops the program where it is without ending it. In debug mode you can inspect the variables of each frame of the stack, step through the code and continue. With *debug jump* you can move to another frame of the stack.</source>
        <translation>*Pauzeren* houdt het programma stil waar het is, zonder het te beëindigen. In de debugmodus bekijkt u de variabelen van elk frame van de stapel, stapt u door de code en gaat u verder. Met *debug springen* gaat u naar een ander frame van de stapel.</translation>
    </message>
    <message>
        <source>Debugging code and execution control (2/2)</source>
        <translation>Code debuggen en de uitvoering sturen (2/2)</translation>
    </message>
    <message>
        <source>GUI events are not processed while debugging. To have them processed anyway, set the environment variable *RUVA_PROCESS_EVENTS_WHILE_DEBUGGING=1* in the shell configuration.</source>
        <translation>Tijdens het debuggen worden GUI-gebeurtenissen niet verwerkt. Wilt u dat toch, zet dan de omgevingsvariabele *RUVA_PROCESS_EVENTS_WHILE_DEBUGGING=1* in de shellconfiguratie.</translation>
    </message>
    <message>
        <source>Click in the margin left of the line numbers to set a *breakpoint* (a full circle). A half circle marks a breakpoint that is disabled because the file has unsaved changes or the shell cannot use it.
Breakpoints are sent to the shell whenever code is run and when they change during debugging. You can also hard-code a breakpoint with the built-in breakpoint() function.</source>
        <translation>Klik in de marge links van de regelnummers om een *breekpunt* te zetten (een volle cirkel). Een halve cirkel toont een breekpunt dat uitgeschakeld is, omdat het bestand niet-opgeslagen wijzigingen heeft of de shell het niet kan gebruiken.
Breekpunten gaan naar de shell telkens als code wordt uitgevoerd en als ze tijdens het debuggen veranderen. U kunt een breekpunt ook in de code zetten met de ingebouwde functie breakpoint().</translation>
    </message>
    <message>
        <source>Tools for your convenience</source>
        <translation>Hulpmiddelen voor uw gemak</translation>
    </message>
    <message>
        <source>Pick the tools you want in the *Tools menu*. Each one lives in a dock that you can move around the window or float on its own.</source>
        <translation>Kies de gewenste hulpmiddelen in het *menu Hulpmiddelen*. Elk hulpmiddel staat in een paneel dat u door het venster kunt verplaatsen of los kunt laten zweven.</translation>
    </message>
    <message>
        <source>Writing a tool of your own is easy: start from one of the examples or from a tool that comes with Ruva.</source>
        <translation>Een eigen hulpmiddel schrijven is eenvoudig: begin met een van de voorbeelden of met een hulpmiddel dat bij Ruva hoort.</translation>
    </message>
    <message>
        <source>Example tools are in this folder:</source>
        <translation>Voorbeelden van hulpmiddelen staan in deze map:</translation>
    </message>
    <message>
        <source>The tools that come with Ruva are in this folder:</source>
        <translation>De hulpmiddelen die bij Ruva horen staan in deze map:</translation>
    </message>
    <message>
        <source>Both are also online:</source>
        <translation>Beide zijn ook online te vinden:</translation>
    </message>
    <message>
        <source>Recommended tools</source>
        <translation>Aanbevolen hulpmiddelen</translation>
    </message>
    <message>
        <source>A few tools that most users keep open:
The *Source structure tool* gives an outline of the source code.
The *File browser* lists the files of a folder; its star button keeps your project folders at hand.
The *Interactive help* shows the documentation of the object under the cursor.
The *Editor list* shows every open file and lets you switch between them.</source>
        <translation>Een paar hulpmiddelen die de meeste gebruikers open houden:
De *Bronstructuur* geeft een overzicht van de broncode.
De *Bestandsbrowser* toont de bestanden van een map; met de sterknop houdt u uw projectmappen bij de hand.
De *Interactieve hulp* toont de documentatie van het object onder de cursor.
De *Editorlijst* toont elk geopend bestand en laat u ertussen wisselen.</translation>
    </message>
    <message>
        <source>Advanced Autocompletion and Calltips</source>
        <translation>Geavanceerd aanvullen en aanroeptips</translation>
    </message>
    <message>
        <source>Completion after a function call or an indexing, such as &apos;f().&apos; or &apos;a[0].&apos;, is not done automatically because it would run code. Press *Ctrl+Space* to ask for it.</source>
        <translation>Aanvullen na een functieaanroep of een index, zoals &apos;f().&apos; of &apos;a[0].&apos;, gebeurt niet automatisch, omdat daarvoor code moet worden uitgevoerd. Druk op *Ctrl+Spatie* om erom te vragen.</translation>
    </message>
    <message>
        <source>In the shell, the expression is evaluated to find the completions. You can define the names *__ruva__autocomp* and *__ruva__calltip* in the shell to customise the completion list and the call tip of your own objects.</source>
        <translation>In de shell wordt de expressie geëvalueerd om de aanvullingen te vinden. Met de namen *__ruva__autocomp* en *__ruva__calltip* in de shell past u de aanvullijst en de aanroeptip van uw eigen objecten aan.</translation>
    </message>
    <message>
        <source>Miscellaneous tips and tricks</source>
        <translation>Diverse tips en trucs</translation>
    </message>
    <message>
        <source>Move lines up and down with *Ctrl+Shift+Up* and *Ctrl+Shift+Down*.
The shell knows *magic commands*; type ?, help or magic in the shell to see them.
*Double-click* a file path in a traceback to open the file at that line.
Very much output slows the shell down; it keeps only the last part of it.
Double-click a *line number* to jump to a line.
Your settings are stored in the configuration folder; see &apos;Settings &gt; Advanced settings&apos;.
For a *portable* Ruva, rename the folder &apos;_settings&apos; in the application folder to &apos;settings&apos;.</source>
        <translation>Verplaats regels omhoog en omlaag met *Ctrl+Shift+Omhoog* en *Ctrl+Shift+Omlaag*.
De shell kent *magische opdrachten*; typ ?, help of magic in de shell om ze te zien.
*Dubbelklik* op een bestandspad in een traceback om het bestand op die regel te openen.
Veel uitvoer vertraagt de shell; ze bewaart alleen het laatste deel ervan.
Dubbelklik op een *regelnummer* om naar een regel te springen.
Uw instellingen staan in de instellingenmap; zie &apos;Instellingen &gt; Geavanceerde instellingen&apos;.
Voor een *draagbare* Ruva hernoemt u de map &apos;_settings&apos; in de programmamap naar &apos;settings&apos;.</translation>
    </message>
    <message>
        <source>Get coding!</source>
        <translation>Aan de slag!</translation>
    </message>
    <message>
        <source>That was the tour. Enjoy your work with Ruva!</source>
        <translation>Dat was de rondleiding. Veel plezier met Ruva!</translation>
    </message>
</context>
</TS>
