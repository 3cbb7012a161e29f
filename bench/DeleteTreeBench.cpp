// Deletes a folder tree as the directory dialog's "Definitely" does, for
// timing and peak memory against rm -rf (bench/deep-trees.sh):
//
//     vexelto-bench-delete FOLDER
//
// Prints the counts; exits 1 when anything stayed.

#include "platform/FolderTree.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const vexelto::TreeDeletion result = vexelto::DeleteFolderTree(argv[1], true);
    std::printf("%u folders, %u files deleted, %u errors\n", result.dirs, result.files, result.errors);
    for (const vexelto::PathError& failure : result.failures)
        std::fprintf(stderr, "%s: error %d\n", failure.path.c_str(), failure.error);
    return result.errors == 0 ? 0 : 1;
}
