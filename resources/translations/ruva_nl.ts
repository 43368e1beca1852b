<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="nl_NL">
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
</context>
<context>
    <name>editor</name>
    <message>
        <source>Close, Discard, Cancel, Save</source>
        <translation>Sluiten, Verwerpen, Annuleren, Opslaan</translation>
    </message>
</context>
</TS>
