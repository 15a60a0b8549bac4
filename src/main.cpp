// Program entry: the clean stop on SIGINT, SIGTERM and SIGHUP, then the
// argument list to start-up.
#include "connect/startup.h"
#include "program/clean_stop.h"

int main(int argc, char** argv) {
    installCleanStop();
    return programEntry(argc, argv);
}
