// The skeleton shared by the reader plug-ins. A plug-in is a plain C++ shared
// library that exports exactly its family's names and keeps everything else
// hidden, so that several plug-ins with the same export names live in one
// process without mixing.
//
// How a plug-in uses it:
//
// 1. CMake (plugins/<name>/CMakeLists.txt), see QuorlPlugin.cmake:
//      include(${CMAKE_SOURCE_DIR}/plugins/common/QuorlPlugin.cmake)
//      quorl_add_plugin(NAME magcard_reader SOURCES ... EXPORTS ${CMAKE_CURRENT_SOURCE_DIR}/magcard_reader.map
//                       VENDOR Lib100)
//    The version script lists the family's names:
//      { global: InitMagneticCard; DeinitMagneticCard; MagneticCardReaderStart; ...; local: *; };
//
// 2. The files of a plug-in: exports.cpp (the extern "C" bodies), <name>.map,
//    <name>_impl.h/.cpp (the instance class), further files named by concern.
//    The instance class has `int Init()` / `int Deinit()` (0 or -1); one global
//    of it sits behind the exports, which the family's header in this folder
//    declares (magnetic_card_api.h, reader_api.h, ...):
//      quorl::plugin::PluginInstance<JXRMagneticCardImpl> g_plugin;
//      QUORL_PLUGIN_EXPORT int InitMagneticCard() { return g_plugin.init(); }
//      QUORL_PLUGIN_EXPORT int DeinitMagneticCard() { return g_plugin.deinit(); }
//      QUORL_PLUGIN_EXPORT int MagneticCardGetNumber(char* buf) {
//        return g_plugin.with([&](JXRMagneticCardImpl& impl) { return impl.GetNumber(buf); });
//      }
//    Every export goes through g_plugin, which turns an exception into the
//    export's failure result.
//    Init() loads the vendor library (VendorLibrary, every called entry point
//    bound, else fail) and opens the device; Deinit() stops the worker FIRST,
//    then closes the device; the vendor library goes with the instance.
//
// 3. The worker: a WorkerThread member, started by the family's start export
//    (a failed start is -1) and polling while !stopRequested(), pacing with
//    sleepFor() so that a stop never waits out a sleep. The family's callback
//    and user value live in a CallbackSlot: arm() at start, disarm() at stop,
//    fire(event, ...) from the poll, outside the lock of the stored results.
//    A plug-in with one family and one callback can take a CallbackWorker,
//    which pairs the two.
//
// 4. Stored results are guarded by one std::mutex of the instance; getters
//    copy under it with copyText() (length + 1, null buffer asks the length).
//
// 5. Log lines through jxWriteInfo in the forms of plugin_log.h; card numbers
//    go through maskNumber(), names, tracks and other personal texts through
//    maskText(). Files handed to a vendor library go into a PrivateTempFolder.
//
// Rules every plug-in keeps: results 0 / -1 (or a length), no exception ever
// leaves an export, callbacks are called on the plug-in's own thread, and
// a callback must not call its plug-in's stop or Deinit* exports.
#pragma once

#include "callback_slot.h"
#include "callback_worker.h"
#include "hex_text.h"
#include "photo_whitening.h"
#include "plugin_api.h"
#include "plugin_folders.h"
#include "plugin_instance.h"
#include "plugin_log.h"
#include "private_temp_folder.h"
#include "text_getter.h"
#include "vendor_library.h"
#include "worker_thread.h"
