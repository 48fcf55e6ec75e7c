#pragma once

// The host-side numeric display form: eight characters made of an optional minus, the integer
// digits, a point and fraction digits cut (not rounded). Values above 99999999 or below -9999999,
// and values that are not numbers, leave the text unchanged.
void float2string(float value, char* text);
