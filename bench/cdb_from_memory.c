/* The yardstick of the export: the CDB lines of the benchmark's contacts,
 * made from records held in memory and written in 64 KB blocks, as a program
 * that does nothing else would write them. The contacts are those of
 * make_clb in bench/ratios.sh: contact i (1..N) is in group
 * "Team i%10\Squad (i/10)%9", UIN 100000000+i, nickname "Member i". The
 * groups are numbered from 1 as an import of that file creates them, the
 * parent before its first child, and a CDB line gives its group's number
 * plus one; the lines come group by group, in that order, and within a
 * group the newest contact first, as the host gives them.
 * Usage: cdb_from_memory N OUTPUT */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

enum { Outer = 10, Inner = 9, Groups = Outer * Inner, BlockSize = 65536 };

struct contact {
    unsigned uin;
    unsigned member;
};

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    long n = atol(argv[1]);
    FILE* out = fopen(argv[2], "wb");
    if (n <= 0 || out == NULL)
        return 1;

    /* The records, bucketed by group, and the groups' numbers. */
    int outerNumber[Outer], innerNumber[Groups], next = 1;
    long count[Groups] = {0}, start[Groups], fill[Groups];
    memset(outerNumber, 0, sizeof outerNumber);
    memset(innerNumber, 0, sizeof innerNumber);
    for (long i = 1; i <= n; i++) {
        int o = (int)(i % Outer), g = o * Inner + (int)(i / 10 % Inner);
        if (innerNumber[g] == 0) {
            if (outerNumber[o] == 0)
                outerNumber[o] = next++;
            innerNumber[g] = next++;
        }
        count[g]++;
    }
    int order[Groups];   /* groups by number */
    for (int g = 0; g < Groups; g++)
        order[g] = g;
    for (int a = 1; a < Groups; a++)
        for (int b = a; b > 0 && innerNumber[order[b]] < innerNumber[order[b - 1]]; b--) {
            int t = order[b]; order[b] = order[b - 1]; order[b - 1] = t;
        }
    long at = 0;
    for (int k = 0; k < Groups; k++) {
        start[order[k]] = fill[order[k]] = at;
        at += count[order[k]];
    }
    struct contact* all = malloc(sizeof *all * (size_t)n);
    if (all == NULL)
        return 1;
    for (long i = 1; i <= n; i++) {
        int g = (int)(i % Outer) * Inner + (int)(i / 10 % Inner);
        all[fill[g]++] = (struct contact){100000000u + (unsigned)i, (unsigned)i};
    }

    static char block[BlockSize];
    size_t used = 0;
    for (int k = 0; k < Groups; k++) {
        int g = order[k];
        for (long c = start[g] + count[g] - 1; c >= start[g]; c--) {
            if (used > BlockSize - 128) {
                if (fwrite(block, 1, used, out) != used)
                    return 1;
                used = 0;
            }
            used += (size_t)sprintf(block + used, "Team %d\\Squad %d;%u;Member %u;%d;0;0;ICQ;\r\n", g / Inner,
                                    g % Inner, all[c].uin, all[c].member, innerNumber[g] + 1);
        }
    }
    if (fwrite(block, 1, used, out) != used || fclose(out) != 0)
        return 1;
    free(all);
    return 0;
}
