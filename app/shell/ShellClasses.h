#pragma once
// Registers the shell's screens with host::ClassRegistry (the application's main library calls it
// once at start-up).
void registerShellClasses();
