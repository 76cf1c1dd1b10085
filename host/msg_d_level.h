#pragma once

// Debug levels of the engine's message service. A message of level N is
// shown when the selected debug level is N or higher; level 0 selects none.
enum MSG_D_LEVEL : int
{
    MSG_D_LEVEL_1 = 1,
    MSG_D_LEVEL_2 = 2,
    MSG_D_LEVEL_3 = 3,
    MSG_D_LEVEL_4 = 4,
};
