// A note whose string table lacks PrivateBuild and SpecialBuild, version 1.0.0.0.
#include "notefixture.h"

__attribute__((section(".note.package"), used, aligned(4))) const auto MissingNote = makeFixtureNote(
    R"({"fileVersion":[1,0,0,0],"translations":[{"key":"040904b0","strings":{)"
    R"("CompanyName":"Tambrix","FileDescription":"d","FileVersion":"1.0.0.0","InternalName":"i",)"
    R"("LegalCopyright":"c","LegalTrademarks":"t","OriginalFileName":"o","ProductName":"Puzzle Deluxe",)"
    R"("ProductVersion":"1.0","Comments":"x"}}]})");
