// Includes tweeny's easing functions as a system header, so the library's own code never
// trips our warning flags. Only easing.cpp includes this.
#pragma once
#pragma GCC system_header
#include <tweeny/easing.h>
