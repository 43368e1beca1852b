# The fuzz targets: one line each, read by fuzz/CMakeLists.txt (which builds them) and by
# tests/fuzz/CMakeLists.txt (which runs each on its corpus, fuzz/corpus/<name>, for SECONDS).
# Sources are relative to the repository's root.

set(KEL_SOURCES src/util/kel.cpp src/util/kelchars.cpp src/util/kelreader.cpp
    src/util/kelwriter.cpp src/util/kelplatform/kelfile_posix.cpp)
set(TAVIK_DECODER_SOURCES src/tavik/value.cpp src/tavik/core.cpp src/tavik/misc.cpp
    src/tavik/platform/socket_posix.cpp src/tavik/channels/message_types.cpp)

ruva_fuzz_target(kel_fuzz SECONDS 10 SOURCES fuzz/kel_fuzz.cpp ${KEL_SOURCES})
ruva_fuzz_target(tavik_fuzz_object SECONDS 10
                 SOURCES fuzz/tavik_fuzz_object.cpp ${TAVIK_DECODER_SOURCES})
ruva_fuzz_target(tavik_fuzz_wire SECONDS 10
                 SOURCES fuzz/tavik_fuzz_wire.cpp ${TAVIK_DECODER_SOURCES})
ruva_fuzz_target(pyliteral_fuzz SECONDS 10
                 SOURCES fuzz/pyliteral_fuzz.cpp src/util/pyliteral.cpp ${KEL_SOURCES})
ruva_fuzz_target(kernelprotocol_fuzz SECONDS 10
                 SOURCES fuzz/kernelprotocol_fuzz.cpp src/core/kernel/kernelprotocol.cpp
                         src/tavik/value.cpp src/tavik/core.cpp src/tavik/misc.cpp
                         src/tavik/context.cpp src/tavik/connection.cpp
                         src/tavik/connection_tcp.cpp src/tavik/events.cpp
                         src/tavik/peer_owner.cpp src/tavik/clientserver.cpp
                         src/tavik/channels/channels_base.cpp
                         src/tavik/channels/channels_file.cpp
                         src/tavik/channels/channels_pubsub.cpp
                         src/tavik/channels/channels_reqrep.cpp
                         src/tavik/channels/channels_state.cpp
                         src/tavik/channels/message_types.cpp
                         src/tavik/platform/socket_posix.cpp src/tavik/platform/owner_linux.cpp)
ruva_fuzz_target(fileencoding_fuzz SECONDS 10 QT Core
                 SOURCES fuzz/fileencoding_fuzz.cpp src/core/editor/fileencoding.cpp)
ruva_fuzz_target(shellwriter_fuzz SECONDS 5 QT Core Gui
                 SOURCES fuzz/shellwriter_fuzz.cpp src/core/shell/shellwriter.cpp)
ruva_fuzz_target(commandrequest_fuzz SECONDS 10
                 SOURCES fuzz/commandrequest_fuzz.cpp src/core/commandrequest.cpp
                         src/util/pyliteral.cpp ${KEL_SOURCES})
ruva_fuzz_target(toolmetadata_fuzz SECONDS 10 QT Core
                 SOURCES fuzz/toolmetadata_fuzz.cpp src/tools/toolmetadata.cpp
                         src/util/locale.cpp src/util/logging.cpp)
ruva_fuzz_target(theme_fuzz SECONDS 10 QT Core Gui
                 SOURCES fuzz/theme_fuzz.cpp src/util/themes.cpp src/util/folders.cpp
                         src/util/config.cpp src/util/startupnotes.cpp
                         src/util/privatefiles.cpp src/util/logging.cpp
                         src/codeeditor/style.cpp src/codeeditor/misc.cpp ${KEL_SOURCES})
