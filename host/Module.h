// The library's module handle, kept by the module-start hook for resource loading and window
// creation. Written once by the loader before any other code of the library runs.
#pragma once

// The OS module handle (an HINSTANCE on Windows; the load address of the shared object
// elsewhere). Null only before the library's start-up ran.
void* moduleHandle();
