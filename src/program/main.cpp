// Program entry: hands the argument list to start-up.
#include "program/startup.h"

int main(int argc, char** argv) { return programEntry(argc, argv); }
