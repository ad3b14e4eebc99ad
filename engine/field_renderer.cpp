#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/anim_cache.h"
#include "engine/model_cache.h"
#include "engine/model_triangles.h"
#include "engine/raster.h"
#include "engine/render_state.h"
#include "engine/scene.h"

namespace qv {
namespace {

constexpr int kSortStackSize = 65;
constexpr int kInsertionRun = 10;

std::array<int32_t, kSortStackSize> SortStackLow;
std::array<int32_t, kSortStackSize> SortStackHigh;

Matrix34 Diagonal(int32_t x, int32_t y, int32_t z) {
    Matrix34 m;
    m.m[0] = x;
    m.m[4] = y;
    m.m[8] = z;
    return m;
}

// The facing: about the vertical axis, a quarter and a half turn ahead of the view's.
Matrix34 YawRotation(uint16_t yaw) {
    int theta = (96 - int(yaw)) & 255;
    int32_t c = SineTable[(theta + 64) & 255], s = SineTable[theta & 255];
    Matrix34 m;
    m.m = {c, s, 0, -s, c, 0, 0, 0, kFixedOne, 0, 0, 0};
    return m;
}

// The view looks down on the map at 21/256 of a turn.
constexpr Matrix34 kTilt{{kFixedOne, 0, 0, 0, 57022, -32302, 0, 32302, 57022, 0, 0, 0}};

Matrix34 NormalMatrix(uint16_t yaw) {
    Matrix34 n = YawRotation(yaw);
    MatConcat(n, kTilt);
    return n;
}

Matrix34 VertexMatrix(uint16_t yaw) {
    Matrix34 a = Diagonal(ModelScale, ModelScale, ModelScale);
    MatConcat(a, YawRotation(yaw));
    MatConcat(a, kTilt);
    MatConcat(a, Diagonal(93061, kFixedOne, kFixedOne));  // the isometric stretches
    MatConcat(a, Diagonal(kFixedOne, kFixedOne, 78643));
    return a;
}

int16_t DepthKey(const TriangleRecord& t) { return t.v[0].z; }

// Adds a walker's pose differences, as many as both the model and the block have.
void AddTransition(MemHandle block, ShortVector* elements, int count, int16_t weight,
                   void (*add)(ShortVector*, const ShortVector*, int, int16_t)) {
    if (!block) return;
    ScopedLock diffs(block);
    int n = std::min<int>(count, int(MemSize(block) / sizeof(ShortVector)));
    add(elements, diffs.As<const ShortVector>(), n, weight);
}

}  // namespace

void InitFieldRenderer(platform::Surface8 color, platform::Surface8 depth) {
    RasterLoadTables();
    RasterSetClip(color.width, color.height);
    RasterSetTarget(color);
    RasterSetMask(depth);
    LightVector = kFieldLight;
    ModelScale = 4096;
}

void SetLightDirection(int32_t x, int32_t y, int32_t z) {
    ShortVector l{int16_t(x >> 4), int16_t(-(y >> 4)), int16_t(z >> 4)};
    MatRotateNormal(l, NormalMatrix(0));
    LightVector = l;
}

namespace {

// The positions one partition hands to its swaps, grown once to the longest list sorted. Keys
// and lists carry eight spare places (the right list also before it): the partition reads and
// writes eight at a time.
constexpr int kLanes = 8;
std::vector<uint16_t> PartitionLeft, PartitionRight;
// Per-key counters of the final stable pass, for key ranges up to this wide.
constexpr int kCountingRange = 2048;
std::array<int32_t, kCountingRange + 1> KeyCounts;
std::vector<uint16_t> KeyPlaces;  // each key's place in the counted order, as long as the longest list

// For each set of eight lanes, the offsets of its lanes in order, then how many there are.
struct LaneList {
    std::array<uint16_t, kLanes> offsets{};
    uint8_t count = 0;
};
constexpr std::array<LaneList, 256> MakeLaneLists() {
    std::array<LaneList, 256> t{};
    for (int mask = 0; mask < 256; ++mask)
        for (int lane = 0; lane < kLanes; ++lane)
            if (mask & (1 << lane)) t[size_t(mask)].offsets[t[size_t(mask)].count++] = uint16_t(lane);
    return t;
}
constexpr std::array<LaneList, 256> kLaneLists = MakeLaneLists();

// Appends base + the offsets of mask's lanes to list at n.
inline void AppendLanes(uint16_t* list, int& n, int base, unsigned mask) {
    const LaneList& l = kLaneLists[mask];
#if defined(__SSE2__)
    __m128i at = _mm_add_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(l.offsets.data())),
                               _mm_set1_epi16(int16_t(base)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(list + n), at);
#else
    for (int k = 0; k < kLanes; ++k) list[n + k] = uint16_t(base + l.offsets[size_t(k)]);
#endif
    n += l.count;
}

// Of the eight keys from key, which are below the pivot and which above it, one bit per lane.
inline void CompareLanes(const int16_t* key, int16_t pivot, unsigned& below, unsigned& above) {
#if defined(__SSE2__)
    __m128i k = _mm_loadu_si128(reinterpret_cast<const __m128i*>(key));
    __m128i p = _mm_set1_epi16(pivot);
    __m128i lanes = _mm_packs_epi16(_mm_cmplt_epi16(k, p), _mm_cmpgt_epi16(k, p));
    unsigned bits = unsigned(_mm_movemask_epi8(lanes));
    below = bits & 0xFF;
    above = bits >> 8;
#else
    below = above = 0;
    for (int k = 0; k < kLanes; ++k) {
        below |= unsigned(key[k] < pivot) << k;
        above |= unsigned(key[k] > pivot) << k;
    }
#endif
}

// How many of the pairs (left[k], right[nr - 1 - k]), k < most, have the left place first. They
// make a prefix, since left rises and right falls. right has kLanes spare places before it.
inline int LeadingPairs(const uint16_t* left, const uint16_t* right, int nr, int most) {
#if defined(__SSE2__)
    const __m128i sign = _mm_set1_epi16(-32768);  // unsigned order through the signed compare
    for (int k = 0; k < most; k += kLanes) {
        const __m128i l = _mm_loadu_si128(reinterpret_cast<const __m128i*>(left + k));
        // right[nr - 1 - k - lane]: eight places read upward, then turned round.
        __m128i r = _mm_loadu_si128(reinterpret_cast<const __m128i*>(right + nr - kLanes - k));
        r = _mm_shufflehi_epi16(_mm_shufflelo_epi16(_mm_shuffle_epi32(r, 0x1B), 0xB1), 0xB1);
        unsigned first = unsigned(_mm_movemask_epi8(_mm_cmplt_epi16(_mm_xor_si128(l, sign), _mm_xor_si128(r, sign))));
        if (most - k < kLanes) first &= (1u << (2 * (most - k))) - 1;
        if (first != 0xFFFF) return k + std::countr_one(first) / 2;
    }
    return most;
#else
    int m = 0;
    while (m < most && left[m] < right[nr - 1 - m]) ++m;
    return m;
#endif
}

// One partition of [lo, hi] around the middle key. The scanning form (i right past keys below the
// pivot, j left past keys above it, swap, step both) trades the k-th key >= pivot from the left
// with the k-th key <= pivot from the right for as long as the first lies left of the second,
// since every scan crosses only places no swap has touched yet. So the lists of both kinds of
// place give the same swaps and the same stopping points without a branch per key.
void Partition(int16_t* key, uint16_t* index, int lo, int hi, int& iEnd, int& jEnd) {
    const int16_t pivot = key[(lo + hi) / 2];
    uint16_t* left = PartitionLeft.data();
    uint16_t* right = PartitionRight.data() + kLanes;
    int nl = 0, nr = 0;
    for (int p = lo; p <= hi; p += kLanes) {
        unsigned below, above;
        CompareLanes(key + p, pivot, below, above);
        // Lanes past hi read spare keys; they count as neither kind.
        const unsigned inside = (1u << std::min(hi - p + 1, kLanes)) - 1;
        AppendLanes(left, nl, p, ~below & inside);
        AppendLanes(right, nr, p, ~above & inside);
    }
    // The k-th place from the right is right[nr - 1 - k]; the pivot's own place is on both lists.
    const int most = std::min(nl, nr);
    const int m = LeadingPairs(left, right, nr, most);
    for (int k = 0; k < m; ++k) {
        int a = left[k], b = right[nr - 1 - k];
        std::swap(key[a], key[b]);
        std::swap(index[a], index[b]);
    }
    // The last scans stop at the next untouched place of their kind or at the last swapped one.
    const int lastRight = m > 0 ? right[nr - m] : hi + 1;
    const int lastLeft = m > 0 ? left[m - 1] : lo - 1;
    iEnd = m < nl ? std::min<int>(left[m], lastRight) : lastRight;
    jEnd = m < nr ? std::max<int>(right[nr - 1 - m], lastLeft) : lastLeft;
}

// Equal keys keep the order the partitions left them in, as an insertion pass over everything
// would keep it; a narrow key range is counted instead.
void StableByKey(int16_t* key, uint16_t* index, int count, uint16_t* out) {
    int lowest = 0, highest = 0;
    if (count > 0) lowest = highest = key[0];
    for (int p = 1; p < count; ++p) {
        lowest = std::min<int>(lowest, key[p]);
        highest = std::max<int>(highest, key[p]);
    }
    if (count > kInsertionRun + 1 && highest - lowest < kCountingRange) {
        const int range = highest - lowest + 1;
        std::fill_n(KeyCounts.begin(), range, 0);
        for (int p = 0; p < count; ++p) ++KeyCounts[size_t(key[p] - lowest)];
        int at = 0;
        for (int k = 0; k < range; ++k) {
            int n = KeyCounts[size_t(k)];
            KeyCounts[size_t(k)] = at;
            at += n;
        }
        // The places first, then the moves: a store into out between two updates of the same
        // counter holds the second one up.
        for (int p = 0; p < count; ++p) KeyPlaces[size_t(p)] = uint16_t(KeyCounts[size_t(key[p] - lowest)]++);
        for (int p = 0; p < count; ++p) out[KeyPlaces[size_t(p)]] = index[p];
        return;
    }
    InsertionSortByKey(key, index, count);
    std::copy_n(index, count, out);
}

// Quicksort with an explicit stack over ranges longer than eleven, then one stable pass by key.
// Swaps depend on the keys alone, so sorting the keys with their indexes gives the very order the
// records themselves would take.
void SortDepthKeys(int16_t* key, uint16_t* index, int count, uint16_t* out) {
    if (PartitionLeft.size() < size_t(count) + kLanes) {
        PartitionLeft.resize(size_t(count) + kLanes);
        PartitionRight.resize(size_t(count) + 2 * kLanes);
        KeyPlaces.resize(size_t(count));
    }
    int lo = 0, hi = count - 1, sp = 0;
    for (;;) {
        while (hi - lo > kInsertionRun) {
            int i, j;
            Partition(key, index, lo, hi, i, j);
            // Carry on with the smaller side; the final pass orders what is not pushed.
            if (i - lo > hi - j) {
                if (i - lo > kInsertionRun && sp < kSortStackSize) {
                    SortStackLow[sp] = lo;
                    SortStackHigh[sp++] = i - 1;
                }
                lo = j + 1;
            } else {
                if (hi - j > kInsertionRun && sp < kSortStackSize) {
                    SortStackLow[sp] = j + 1;
                    SortStackHigh[sp++] = hi;
                }
                hi = i - 1;
            }
        }
        if (sp == 0) break;
        --sp;
        lo = SortStackLow[sp];
        hi = SortStackHigh[sp];
    }
    StableByKey(key, index, count, out);
}

std::vector<int16_t> SortKeys;
std::vector<uint16_t> SortIndexes;

// Sorts keys[0..count) (with kLanes spare places after them) and gives the records' order.
void SortKeysToOrder(int16_t* keys, int count, uint16_t* order) {
    if (count <= 0) return;
    if (SortIndexes.size() < size_t(count)) SortIndexes.resize(size_t(count));
    for (int i = 0; i < count; ++i) SortIndexes[size_t(i)] = uint16_t(i);
    SortDepthKeys(keys, SortIndexes.data(), count, order);
}

// The field draw's vertices in view space, one array per coordinate with room for a last
// group of eight, and their pixel words (x | y << 16 on screen).
std::array<int16_t, kMaxModelVertices + kLanes> ViewX, ViewY, ViewZ;
std::array<uint32_t, kMaxModelVertices + kLanes> FieldPixels;
NormalShades FieldShades;

struct Box {
    int minX, maxX, minZ, maxZ;
};

// Pixels of the view-space vertices [0, count): x and z on screen, measured back from the object's
// origin. Returns the extent of x and z, both starting from 0.
Box ProjectToPixels(int count, int16_t sx, int16_t sy) {
    int i = 0;
    Box box{0, 0, 0, 0};
#if defined(__SSE2__)
    // Spare lanes of the last group are 0, which leaves the extent alone.
    std::fill_n(ViewX.begin() + count, kLanes, int16_t{0});
    std::fill_n(ViewZ.begin() + count, kLanes, int16_t{0});
    __m128i lowX = _mm_setzero_si128(), highX = lowX, lowZ = lowX, highZ = lowX;
    const __m128i originX = _mm_set1_epi16(sx), originY = _mm_set1_epi16(sy);
    for (; i < count; i += kLanes) {
        __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ViewX.data() + i));
        __m128i z = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ViewZ.data() + i));
        lowX = _mm_min_epi16(lowX, x);
        highX = _mm_max_epi16(highX, x);
        lowZ = _mm_min_epi16(lowZ, z);
        highZ = _mm_max_epi16(highZ, z);
        __m128i px = _mm_sub_epi16(originX, x), py = _mm_sub_epi16(originY, z);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(FieldPixels.data() + i), _mm_unpacklo_epi16(px, py));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(FieldPixels.data() + i + 4), _mm_unpackhi_epi16(px, py));
    }
    alignas(16) int16_t lanes[4][kLanes];
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes[0]), lowX);
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes[1]), highX);
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes[2]), lowZ);
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes[3]), highZ);
    for (int k = 0; k < kLanes; ++k) {
        box.minX = std::min<int>(box.minX, lanes[0][k]);
        box.maxX = std::max<int>(box.maxX, lanes[1][k]);
        box.minZ = std::min<int>(box.minZ, lanes[2][k]);
        box.maxZ = std::max<int>(box.maxZ, lanes[3][k]);
    }
#else
    for (; i < count; ++i) {
        const int16_t x = ViewX[size_t(i)], z = ViewZ[size_t(i)];
        box = {std::min<int>(box.minX, x), std::max<int>(box.maxX, x), std::min<int>(box.minZ, z),
               std::max<int>(box.maxZ, z)};
        FieldPixels[size_t(i)] = uint32_t(uint16_t(sx - x)) | uint32_t(uint16_t(sy - z)) << 16;
    }
#endif
    return box;
}

// The field draw's keys, written as its records are, and the order it draws them in.
std::array<int16_t, kMaxTriangles + kLanes> FieldKeys;
std::array<uint16_t, kMaxTriangles> FieldOrder;

}  // namespace

void SortTriangleOrder(const TriangleRecord* records, int count, uint16_t* order) {
    if (count <= 0) return;
    if (SortKeys.size() < size_t(count) + kLanes) SortKeys.resize(size_t(count) + kLanes);
    for (int i = 0; i < count; ++i) SortKeys[size_t(i)] = DepthKey(records[i]);
    SortKeysToOrder(SortKeys.data(), count, order);
}

void SortTriangles(TriangleRecord* t, int count) {
    if (count <= 1) return;
    std::vector<uint16_t> order(static_cast<size_t>(count));
    SortTriangleOrder(t, count, order.data());
    std::vector<TriangleRecord> sorted(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) sorted[size_t(i)] = t[order[size_t(i)]];
    std::copy(sorted.begin(), sorted.end(), t);
}

int DrawFieldModel(SceneObject* object) {
    MimEntry* mim = object->descriptor;
    if (!mim || !mim->tmd) return 0;
    const TmdEntry& model = *mim->tmd;
    AllocModelScratch();
    // The pose scratch blocks are needed only when key shapes blend the pose.
    const bool blend = HasKeyShapes(*mim);
    ScopedLock vb(blend ? ModelVertexBuffer : 0), nb(blend ? ModelNormalBuffer : 0), tb(TriangleBuffer);
    ScopedLock mv(model.vertices), mn(model.normals), mp(model.prims);
    auto* verts = vb.As<ShortVector>();
    auto* tris = tb.As<TriangleRecord>();
    int nv = std::min<int>(model.vertexCount, kMaxModelVertices);
    int nn = std::min<int>(model.normalCount, kMaxModelNormals);
    // The cached model is never changed: a pose is blended in the scratch copies, and a model
    // without key shapes is read where it lies.
    const ShortVector* pose = mv.As<const ShortVector>();
    const ShortVector* poseNormals = mn.As<const ShortVector>();
    if (blend) {
        auto* norms = nb.As<ShortVector>();
        if (nv) std::memcpy(verts, mv.p, size_t(nv) * sizeof(ShortVector));
        if (nn) std::memcpy(norms, mn.p, size_t(nn) * sizeof(ShortVector));
        ApplyKeyBlend(*mim, object->animTime, verts, nv, norms, nn);
        if (object->transitionVertices && object->transitionWeight) {
            AddTransition(object->transitionVertices, verts, nv, object->transitionWeight, AddVertexDeltas);
            AddTransition(object->transitionNormals, norms, nn, object->transitionWeight, AddNormalDeltas);
        }
        pose = verts;
        poseNormals = norms;
    }

    const Matrix34 a = VertexMatrix(object->yaw), n = NormalMatrix(object->yaw);
    MatApplyToVertexArrays(pose, nv, a, ViewX.data(), ViewY.data(), ViewZ.data());
    const Box box = ProjectToPixels(nv, object->screenX, object->screenY);
    object->boxLeft = int16_t(object->screenX - box.maxX);
    object->boxTop = int16_t(object->screenY - box.maxZ);
    object->boxRight = int16_t(object->screenX - box.minX);
    object->boxBottom = int16_t(object->screenY - box.minZ);

    ShadeNormals(poseNormals, nn, &n, FieldShades);
    const uint8_t maskLevel = uint8_t(object->depthKey >> 16);
    // The view's y is the depth: larger y is nearer.
    const ProjectedCorners corners{FieldPixels.data(), ViewY.data(), nv};
    const int count = EmitShadedTriangles(mp.As<const TmdPrim>(), model.primCount, corners, FieldShades, nn, mim->tim,
                                          false, maskLevel, tris, FieldKeys.data(), 0, kMaxTriangles);
    SortKeysToOrder(FieldKeys.data(), count, FieldOrder.data());
    DrawMaskedTriangleRun(tris, FieldOrder.data(), count);
    return 0;
}

}  // namespace qv
