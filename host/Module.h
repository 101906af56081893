// The library's module handle, kept by the module-start hook for resource loading and window
// creation. Written once by the loader before any other code of the library runs.
#pragma once

// The OS module handle (an HINSTANCE on Windows; the load address of the shared object
// elsewhere). Null until the module-start hook, or a test program, has set it.
void* moduleHandle();

// Called by the module-start hook. Programs that link the toolkit directly (tests, the
// host) set their own executable's handle here, since no library start-up runs for them.
void setModuleHandle(void* handle);
