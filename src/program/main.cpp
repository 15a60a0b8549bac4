// Program entry: hands the argument list to start-up.
#include "connect/startup.h"

int main(int argc, char** argv) { return programEntry(argc, argv); }
