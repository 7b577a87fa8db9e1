// The graph windows' view of the program: the client options, the client
// configuration with its profiles, and the options dialog.
#pragma once

// Sets the program's graph environment (after the client options are read).
void InstallGraphEnvironment();
