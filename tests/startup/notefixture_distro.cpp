// A program carrying the game's own note, linked with a package note of the
// linker's in front of it (see CMakeLists.txt), as some distributions build.
int main()
{
    return 0;
}
