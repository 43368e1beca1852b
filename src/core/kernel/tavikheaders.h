#pragma once
// The messaging library's headers for code that also uses Qt: Qt's `emit` keyword macro
// would otherwise rewrite the library's Signal::emit.

#pragma push_macro("emit")
#undef emit
#include "tavik/channels/channels_pubsub.h"
#include "tavik/channels/channels_reqrep.h"
#include "tavik/channels/channels_state.h"
#include "tavik/context.h"
#include "tavik/events.h"
#include "tavik/misc.h"
#pragma pop_macro("emit")
