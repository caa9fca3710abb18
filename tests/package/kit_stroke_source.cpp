// The picture kit is a tool; its sources are built into the tests here.
#include "tools/picture-kit/stroke.cpp"
