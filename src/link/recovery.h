// Link recovery on a cable: when the controller stops answering packets, the
// terminal rings it again as its modem would, until it answers or the user
// gives up.
#pragma once

// Rings until the controller answers "ATA", then connects it again and
// reloads the settings copy. Returns true; a key pressed while it waits ends
// the program instead.
bool recoverLink();
