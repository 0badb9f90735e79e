#pragma once
// Registers the request library's classes with host::ClassRegistry (see registerCoreClasses).
void registerRequestClasses();
