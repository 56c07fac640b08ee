// A note with two translations and file version 2.15.3.7.
#include "notefixture.h"

// A foreign note first: the reader must skip notes of other owners and types.
__attribute__((section(".note.package"), used, aligned(4))) const FixtureNote<6> OtherNote
    = {4, 6, 0x1234, {'X', 'Y', 'Z', '\0'}, {'h', 'e', 'l', 'l', 'o', '\0'}};

__attribute__((section(".note.package"), used, aligned(4))) const auto MultiNote = makeFixtureNote(
    R"({"fileVersion":[2,15,3,7],"translations":[)"
    R"({"key":"040904e4","strings":{"CompanyName":"First Co","FileDescription":"First description",)"
    R"("FileVersion":"2.15.3.7","InternalName":"first","LegalCopyright":"(c) First","LegalTrademarks":"TM First",)"
    R"("OriginalFileName":"first.exe","ProductName":"First Product","ProductVersion":"2.15",)"
    R"("Comments":"first comments","PrivateBuild":"pb1","SpecialBuild":"sb1"}},)"
    R"({"key":"041f04e6","strings":{"CompanyName":"Second Co","ProductName":"Second Product"}}]})");
