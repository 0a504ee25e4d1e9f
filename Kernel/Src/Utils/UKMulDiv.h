#pragma once
// Windows' MulDiv, for pixel arithmetic that must match the original's.

// a * b / c through 64 bits, rounded half away from zero; -1 for c = 0.
int MulDiv(int a, int b, int c);
