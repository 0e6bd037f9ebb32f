/*
 * Runs the check command on cout and cerr, returning its exit status.
 */
#include "cli/CheckCommand.h"

#include <iostream>

int main(int argc, char** argv)
{
    return CCheckCommand(std::cout, std::cerr).Run(argc, argv);
}
