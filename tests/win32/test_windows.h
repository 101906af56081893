// Host windows and read-back for the tests that run under Wine.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "gui/Geometry.h"

// Where the tests' one top-level window sits on the screen.
constexpr POINT kHostOrigin{100, 80};

void pumpMessages();
// Windows of this thread, top-level ones and all their descendants.
int countWindows();
std::string classNameOf(HWND window);
bool classRegistered(HINSTANCE module, const std::string& name);
// A fresh child of the tests' top-level window, at its origin, standing for a host's window.
HWND makeHostWindow();
// The client area's colours, read back through a canvas on the window's device context.
std::vector<uint32_t> readWindow(HWND window, const Rect& area);
void fillWindow(HWND window, COLORREF colour);
// Each child's user data at the moment the top-level window heard of its destruction.
std::vector<LONG_PTR>& userDataAtDestroy();
