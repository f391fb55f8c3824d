#pragma once

// Sets how long the pointer rests before a tooltip appears and how long the tooltip stays,
// for every control of the program.
void setTooltipTiming(int delayMs, int durationMs);
