// The sample pictures are drawn by a tool; its sources are built into the tests here.
#include "tools/sample-pictures/designs.cpp"
