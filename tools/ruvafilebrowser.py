# The file browser tool: browse folders, open files, and search in the files under a folder.
# Its widget is built into the program; this module only names it.

tool_name = translate("ruvafilebrowser", "File browser")
tool_summary = "Browse the file system, star folders, and search in files."
