#include "InspectionApp.h"

#include <iostream>

int main(int argc, char** argv)
{
    // Each line reaches a pipe as it is written: a watcher may kill the run at any moment.
    std::cout << std::unitbuf;
    return inspection::runInspectionApp(argc, argv, std::cout, std::cerr);
}
