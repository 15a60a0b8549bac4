// Program entry: the clean stop on SIGINT, SIGTERM and SIGHUP, then the
// argument list to start-up.
#include "program/clean_stop.h"
#include "program/startup.h"

int main(int argc, char** argv) {
    installCleanStop();
    return programEntry(argc, argv);
}
