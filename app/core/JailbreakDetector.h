#pragma once
// Whether the phone under inspection shows a sign of a jailbreak: the install locations of jailbreak
// tools and their package manager, a process that may be created, system folders replaced by links,
// and a file that can be written outside the sandbox. Every probe runs against the simulated phone and
// its container; nothing is probed, forked or written on the host. Kept beside the inspection record
// because two subsystems ask it: the jailbreak test item and the report's device information.

// 1 at the first sign, else 0. Keeps no state; main thread.
int isDeviceJailbroken();
