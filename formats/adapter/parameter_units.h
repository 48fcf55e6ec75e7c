// A continuous parameter's value in its unit (%, ms, Hz: what the editor shows) and back, for
// formats whose controls carry units. The unit value is the table's unit scale applied in double
// precision and rounded to float, as a format's control value holds it. The way back gives every
// such value the normalised float it came from, so a render driven in units equals one driven
// with normalised values bit for bit; any other value gets the nearest float.
//
// Where several normalised floats round to one unit float (the scale packs them closer than
// floats of the unit are spaced), the way back answers the one with the shortest decimal, so the
// values people and sessions write (0.7, 0.007) still come back exactly; ties go to the one
// nearest the exact quotient.
// Switches have no unit: their values pass through both ways unchanged.
#pragma once

#include <cstdint>

float unitFromNormalised(std::int32_t index, float normalised);
float normalisedFromUnit(std::int32_t index, float unit);
