// Level-set traversal, reversal, pseudo-peripheral search and stripe
// partitions on small graphs whose level structures are worked out by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "solvers/sparsekit/sparsekit.h"

namespace {

// Pattern of a graph: rows[i] lists the neighbours of node i + 1 in storage
// order.
struct Graph {
    int32_t n;
    std::vector<int32_t> ja, ia;
    explicit Graph(const std::vector<std::vector<int32_t>>& rows) : n(static_cast<int32_t>(rows.size()))
    {
        ia.push_back(1);
        for (const auto& r : rows) {
            ja.insert(ja.end(), r.begin(), r.end());
            ia.push_back(static_cast<int32_t>(ja.size()) + 1);
        }
    }
};

struct Traversal {
    std::vector<int32_t> riord, levels, mask;
    int32_t nlev = -1;
};

Traversal runBfs(const Graph& g, std::vector<int32_t> first, std::vector<int32_t> mask, int32_t maskval,
                 std::vector<int32_t> iperm = {0})
{
    Traversal t;
    t.riord.assign(g.n, 0);
    std::copy(first.begin(), first.end(), t.riord.begin());
    t.levels.assign(g.n + 1, 0);
    t.mask = std::move(mask);
    const int32_t nfirst = static_cast<int32_t>(first.size());
    bfs_(&g.n, g.ja.data(), g.ia.data(), &nfirst, iperm.data(), t.mask.data(), &maskval, t.riord.data(),
         t.levels.data(), &t.nlev);
    t.riord.resize(t.levels[t.nlev] - 1);
    t.levels.resize(t.nlev + 1);
    return t;
}

using V = std::vector<int32_t>;

// Path 1-2-3 with an isolated node 4, diagonal entries stored.
const Graph kPath3PlusOne({{1, 2}, {1, 2, 3}, {2, 3}, {4}});

// Path 1-2-3-4-5, diagonal entries stored.
const Graph kPath5({{1, 2}, {1, 2, 3}, {2, 3, 4}, {3, 4, 5}, {4, 5}});

// Edges 1-2, 3-6, 4-6, 5-6 (diagonals stored).  Started from (1, 5) the
// traversal is (1, 5 | 2, 6 | 3, 4); cut in two the first domain is {1, 5, 2},
// in which node 5 cannot be reached from node 1.
const Graph kSplitDomain({{1, 2}, {1, 2}, {3, 6}, {4, 6}, {5, 6}, {3, 4, 5, 6}});

}  // namespace

// Level structures by hand: components follow each other, masked-out nodes
// stay out with their mask, a row's storage order decides the level order,
// and a start order other than the natural one picks the restarts.
TEST(LevelSets, BreadthFirstTraversal)
{
    struct Case {
        const char* what;
        const Graph& g;
        V first, mask, iperm, riord, levels, maskAfter;
    };
    const Graph fiveTwo({{5, 2, 1}, {1, 2}, {3}, {4}, {1, 5}});
    const Graph twoIsolated({{1, 2}, {1, 2}, {3}, {4}});
    const Case cases[] = {
        {"path plus isolated node", kPath3PlusOne, {1}, {1, 1, 1, 1}, {0}, {1, 2, 3, 4}, {1, 2, 3, 4, 5}, {1, 1, 1, 1}},
        {"masked-out node", kPath3PlusOne, {1}, {1, 1, 5, 1}, {0}, {1, 2, 4}, {1, 2, 3, 4}, {1, 1, 5, 1}},
        {"storage order", fiveTwo, {1}, {1, 1, 1, 1, 1}, {0}, {1, 5, 2, 3, 4}, {1, 2, 4, 5, 6}, {1, 1, 1, 1, 1}},
        {"start order", twoIsolated, {1}, {1, 1, 1, 1}, {4, 3, 2, 1}, {1, 2, 4, 3}, {1, 2, 3, 4, 5}, {1, 1, 1, 1}},
        {"two first nodes", kSplitDomain, {1, 5}, V(6, 1), {0}, {1, 5, 2, 6, 3, 4}, {1, 3, 5, 7}, V(6, 1)},
    };
    for (const Case& c : cases) {
        const Traversal t = runBfs(c.g, c.first, c.mask, 1, c.iperm);
        EXPECT_EQ(t.riord, c.riord) << c.what;
        EXPECT_EQ(t.levels, c.levels) << c.what;
        EXPECT_EQ(t.nlev, static_cast<int32_t>(c.levels.size()) - 1) << c.what;
        EXPECT_EQ(t.mask, c.maskAfter) << c.what;
    }
    // Another mask value: only nodes with mask 3 take part.
    const Traversal t = runBfs(kPath5, {3}, {3, 7, 3, 3, 3}, 3);
    EXPECT_EQ(t.riord, (V{3, 4, 5, 1}));
    EXPECT_EQ(t.levels, (V{1, 2, 3, 4, 5}));
    EXPECT_EQ(t.mask, (V{3, 7, 3, 3, 3}));
}

TEST(LevelSets, ReversalKeepsTheMiddleOfAnOddList)
{
    for (const auto& [in, out] : std::vector<std::pair<V, V>>{
             {{1, 2, 3, 4, 5}, {5, 4, 3, 2, 1}}, {{7, 8, 9, 6}, {6, 9, 8, 7}}, {{4}, {4}}}) {
        V r = in;
        const int32_t n = static_cast<int32_t>(r.size());
        rversp_(&n, r.data());
        EXPECT_EQ(r, out);
    }
}

// From 3 on the path of five: levels {3},{2,4},{1,5}; 1 and 5 tie in masked
// degree, 1 is taken; from 1 five levels ending in {5}; from 5 five levels
// again, so the search ends at 5.
TEST(LevelSets, PseudoPeripheralNode)
{
    const Graph& g = kPath5;
    V mask(5, 2), riord(5), levels(6);
    int32_t init = 3, nlev = 0;
    const int32_t maskval = 2;
    perphn_(&g.n, g.ja.data(), g.ia.data(), &init, mask.data(), &maskval, &nlev, riord.data(), levels.data());
    EXPECT_EQ(init, 5);
    EXPECT_EQ(nlev, 5);
    EXPECT_EQ(riord, (V{5, 4, 3, 2, 1}));
    EXPECT_EQ(levels, (V{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(mask, V(5, 2));
    const int32_t nod = 1;
    mask[1] = 9;
    EXPECT_EQ(maskdeg_(g.ja.data(), g.ia.data(), &nod, mask.data(), &maskval), 1);
}

// Domains of near-equal size, cut inside levels where the count says: 10 nodes
// into 3 give 4, 3, 3; 3 nodes into 5 give three of one; ip 0 one domain.
TEST(LevelSets, StripesCutTheNodeList)
{
    struct Case {
        V riord, levels;
        int32_t ip;
        V mapptr;
    };
    const Case cases[] = {
        {{10, 9, 8, 7, 6, 5, 4, 3, 2, 1}, {1, 4, 8, 11}, 3, {1, 5, 8, 11}},
        {{2, 3, 1}, {1, 2, 4}, 5, {1, 2, 3, 4}},
        {{2, 3, 1}, {1, 2, 4}, 0, {1, 4}},
    };
    for (const Case& c : cases) {
        const int32_t nlev = static_cast<int32_t>(c.levels.size()) - 1;
        V map(c.riord.size(), 0), mapptr(c.mapptr.size() + 1, -1);
        int32_t ndom = -1;
        stripes_(&nlev, c.riord.data(), c.levels.data(), &c.ip, map.data(), mapptr.data(), &ndom);
        EXPECT_EQ(ndom, static_cast<int32_t>(c.mapptr.size()) - 1) << "ip " << c.ip;
        EXPECT_EQ(map, c.riord);
        EXPECT_EQ(mapptr.back(), -1) << "ip " << c.ip;
        mapptr.pop_back();
        EXPECT_EQ(mapptr, c.mapptr) << "ip " << c.ip;
    }
}

// Two-stage partition of kSplitDomain into 2 x ip2 domains.  With ip2 = 1 it
// is the first traversal's stripes and nfirst is left alone.  With ip2 = 2,
// worked by hand: domain 1 {1,5,2} is searched from 1; node 5 is only
// reachable through domain 2, so the traversal must restart at label 5 (above
// the domain's size 3): from 1 the levels are {1},{2},{5}, the search moves to
// 5 and ends with (5, 1, 2), cut into {5,1},{2}.  Domain 2 {6,3,4}: from 6
// levels {6},{3,4}, then from 3 {3},{6},{4}, from 4 {4},{6},{3}: cut into
// {4,6},{3}.
TEST(LevelSets, TwoStagePartitionCoversEveryNode)
{
    const Graph& g = kSplitDomain;
    const int32_t ip1 = 2;
    struct Case {
        int32_t ip2;
        V map, mapptr, mask;
        int32_t ndom, nfirst;
    };
    const Case cases[] = {
        {1, {1, 5, 2, 6, 3, 4}, {1, 4, 7}, V(6, 1), 2, 2},
        {2, {5, 1, 2, 4, 6, 3}, {1, 3, 4, 6, 7}, {1, 1, 2, 2, 1, 2}, 4, 1},
    };
    for (const Case& c : cases) {
        V riord(g.n), map(g.n, 0), mapptr(ip1 * c.ip2 + 1, 0), mask(g.n, 0), levels(g.n + 1), iwk(ip1 + 1 + g.n);
        riord[0] = 1;
        riord[1] = 5;
        int32_t nfirst = 2, ndom = -1;
        dblstr_(&g.n, g.ja.data(), g.ia.data(), &ip1, &c.ip2, &nfirst, riord.data(), &ndom, map.data(),
                mapptr.data(), mask.data(), levels.data(), iwk.data());
        EXPECT_EQ(ndom, c.ndom) << "ip2 " << c.ip2;
        EXPECT_EQ(map, c.map) << "ip2 " << c.ip2;
        EXPECT_EQ(mapptr, c.mapptr) << "ip2 " << c.ip2;
        EXPECT_EQ(mask, c.mask) << "ip2 " << c.ip2;
        EXPECT_EQ(nfirst, c.nfirst) << "ip2 " << c.ip2;
    }
}
