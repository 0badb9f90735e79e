#pragma once
// Registers the identity library's screens with host::ClassRegistry, so that the flows of other
// libraries open them by name. The application's main library calls it at start-up.
void registerIdentityClasses();
