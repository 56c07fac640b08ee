// Entry: the game's start (see launch.h).
#include "app/launch.h"

int main(int argc, char *argv[])
{
    return launchGame(argc, argv);
}
