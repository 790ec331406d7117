#pragma once
// SAT text built in the tests: a record builder and a few solids made with it.
#include <array>
#include <string>
#include <vector>

namespace qeltest {

// Records numbered from 0 in the order they are added. New-layout records carry the two extra
// reference fields after the name; old-layout ones do not.
class SatBuilder {
public:
    explicit SatBuilder(bool newLayout = true) : FNew(newLayout) {}

    int Reserve() {
        FRecords.emplace_back();
        return static_cast<int>(FRecords.size()) - 1;
    }
    // "name $-1 -1 $-1 rest #" (new) or "name $-1 rest #" (old).
    void Set(int index, const std::string& name, const std::string& rest) {
        FRecords[index] = name + (FNew ? " $-1 -1 $-1 " : " $-1 ") + rest + " #";
    }
    int Add(const std::string& name, const std::string& rest) {
        int i = Reserve();
        Set(i, name, rest);
        return i;
    }
    void SetRaw(int index, const std::string& text) { FRecords[index] = text; }
    std::vector<std::string>& Records() { return FRecords; }
    // The header lines, then the records.
    std::vector<std::string> Lines(const std::string& version = "700 0 1 0") const {
        std::vector<std::string> lines = {version,
                                          "@7 tester @8 unittest @24 Mon Jan 01 00:00:00 2024",
                                          "1 9.9999999999999995e-07 1e-10"};
        lines.insert(lines.end(), FRecords.begin(), FRecords.end());
        return lines;
    }

private:
    bool FNew;
    std::vector<std::string> FRecords;
};

inline std::string Ref(int n) {
    std::string s = "$";
    s += std::to_string(n);
    return s;
}

inline std::string Num(double v) {
    std::string s = std::to_string(v);
    while (s.size() > 1 && s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
    return s;
}

inline std::string Pt(double x, double y, double z) {
    return Num(x) + " " + Num(y) + " " + Num(z);
}

// An axis-aligned box with corner (x0, y0, z0) and edge length size as one lump of a body: six
// plane faces, each one loop of four coedges on twelve straight edges; each edge's second coedge
// is reversed. Adds body (unless bodyIndex given), lump, shell and the rest.
inline int AddSatBox(SatBuilder& b, double x0, double y0, double z0, double size, int body,
                     int nextLump = -1) {
    const int lump = b.Reserve();
    const int shell = b.Reserve();
    std::array<int, 8> vertex{};
    std::array<std::array<double, 3>, 8> corner{};
    for (int i = 0; i < 8; ++i) {
        corner[i] = {x0 + size * (i & 1), y0 + size * ((i >> 1) & 1), z0 + size * ((i >> 2) & 1)};
        vertex[i] = b.Reserve();
    }
    // Faces as corner indexes, counter-clockwise seen from outside.
    const int faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                             {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    const double normals[6][3] = {{0, 0, -1}, {0, 0, 1},  {0, -1, 0},
                                  {0, 1, 0},  {-1, 0, 0}, {1, 0, 0}};
    std::array<int, 6> faceRec{}, loopRec{};
    std::array<std::array<int, 4>, 6> coedge{};
    for (int f = 0; f < 6; ++f) {
        faceRec[f] = b.Reserve();
        loopRec[f] = b.Reserve();
        for (int k = 0; k < 4; ++k) coedge[f][k] = b.Reserve();
    }
    // Edges: the first coedge that uses a corner pair makes the edge.
    struct EdgeInfo {
        int a, b, rec, first;
    };
    std::vector<EdgeInfo> edges;
    for (int f = 0; f < 6; ++f) {
        const int plane =
            b.Add("plane-surface",
                  Pt(corner[faces[f][0]][0], corner[faces[f][0]][1], corner[faces[f][0]][2]) + " " +
                      Pt(normals[f][0], normals[f][1], normals[f][2]) + " 1 0 0 forward_v I I I I");
        const int nextFace = f < 5 ? faceRec[f + 1] : -1;
        b.Set(faceRec[f], "face",
              Ref(nextFace) + " " + Ref(loopRec[f]) + " " + Ref(shell) + " $-1 " + Ref(plane) +
                  " forward single");
        b.Set(loopRec[f], "loop", "$-1 " + Ref(coedge[f][0]) + " " + Ref(faceRec[f]));
        for (int k = 0; k < 4; ++k) {
            const int va = faces[f][k], vb = faces[f][(k + 1) % 4];
            int edgeRec = -1;
            bool reversed = false;
            int partner = -1;
            for (auto& e : edges)
                if (e.a == vb && e.b == va) {
                    edgeRec = e.rec;
                    reversed = true;
                    partner = e.first;
                }
            if (edgeRec < 0) {
                edgeRec = b.Reserve();
                edges.push_back({va, vb, edgeRec, coedge[f][k]});
                const auto& p = corner[va];
                const auto& q = corner[vb];
                const int curve =
                    b.Add("straight-curve", Pt(p[0], p[1], p[2]) + " " +
                                                Pt(q[0] - p[0], q[1] - p[1], q[2] - p[2]) + " I I");
                b.Set(edgeRec, "edge",
                      Ref(vertex[va]) + " 0 " + Ref(vertex[vb]) + " " + Num(size) + " " +
                          Ref(coedge[f][k]) + " " + Ref(curve) + " forward @7 unknown");
            }
            b.Set(coedge[f][k], "coedge",
                  Ref(coedge[f][(k + 1) % 4]) + " " + Ref(coedge[f][(k + 3) % 4]) + " " +
                      Ref(partner) + " " + Ref(edgeRec) + (reversed ? " reversed " : " forward ") +
                      Ref(loopRec[f]) + " $-1");
        }
    }
    for (int i = 0; i < 8; ++i) {
        const int point = b.Add("point", Pt(corner[i][0], corner[i][1], corner[i][2]));
        b.Set(vertex[i], "vertex", Ref(edges[0].rec) + " " + Ref(point));
    }
    b.Set(lump, "lump", Ref(nextLump) + " " + Ref(shell) + " " + Ref(body));
    b.Set(shell, "shell", "$-1 $-1 " + Ref(faceRec[0]) + " $-1 " + Ref(lump));
    return lump;
}

// One body holding `boxes` unit boxes side by side, each its own lump (records from 0).
inline SatBuilder SatBoxes(int boxes, bool newLayout = true, bool transform = true) {
    SatBuilder b(newLayout);
    const int body = b.Reserve();
    int next = -1;
    int first = -1;
    // Built last to first so each lump can name the next.
    for (int i = boxes - 1; i >= 0; --i) first = next = AddSatBox(b, 2.0 * i, 0, 0, 1, body, next);
    std::string t = "$-1";
    if (transform)
        t = Ref(b.Add("transform", "1 0 0 0 1 0 0 0 1 0 0 0 1 no_rotate no_reflect no_shear"));
    if (newLayout)
        b.SetRaw(body, "body $-1 -1 $-1 " + Ref(first) + " $-1 " + t + " #");
    else
        b.SetRaw(body, "body $-1 " + Ref(first) + " $-1 " + t + " #");
    return b;
}

// The encoding drawing records apply to SAT lines ("A" becomes "^ ").
inline std::string EncodeSatLine(const std::string& line) {
    std::string out;
    for (char c : line) {
        if (c == ' ')
            out += ' ';
        else if (c == 'A')
            out += "^ ";
        else
            out += static_cast<char>((159 - static_cast<unsigned char>(c)) & 0xFF);
    }
    return out;
}

}  // namespace qeltest
