#pragma once

// The reader port that worked last time: "lib.ini" in Quorl/Cfg under the
// application-data folder, section "JX", key "idcardPort", the port as decimal text.

// The remembered port, or 0 when there is none (no file, or one that cannot be
// opened for reading and writing).
int rememberedPort();

// Remembers `port`, creating the folder when missing. A failure only means the
// next search scans again.
void rememberPort(int port);
