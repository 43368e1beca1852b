#pragma once
// Conversions between the settings notation's values and the messaging library's values.

#include "core/kernel/tavikheaders.h"
#include "util/kel.h"

namespace ruva
{

// Null, integers, floats and texts map onto each other; a list becomes a list and a Dict a
// mapping with text keys.
tavik::Value kelToTavik(const kel::Value &value);
tavik::Value kelToTavik(const kel::Dict &dict);

// The other way: booleans become integers, tuples become lists, and a mapping becomes a Dict
// whose keys are the texts of its keys (other keys are written in their display form).
kel::Value tavikToKel(const tavik::Value &value);

} // namespace ruva
