/*
 * Finds folders that are copies of one another, or whose contents are all held by another folder,
 * and decides which of them may be offered for removal. The census becomes a tree numbered in
 * preorder, so that a sub-tree is a range of numbers; listed files are hung on it, and counts and
 * signatures are summed from the leaves up. Equal signatures then make groups of copies, and a
 * search by content finds the folders inside others. The keep priorities choose the folder that
 * stays, and a last pass gives the others their check marks or the reason they have none. The
 * steps run in that order, each using what the earlier ones left in the node table.
 */
#include "results/FolderGroups.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "results/CopyOrder.h"
#include "results/FolderProtection.h"

namespace vz {

namespace {

// Stands for "no node" wherever a node index is held: a root's parent, the end of a list of
// children, a failed search.
constexpr std::uint32_t None = 0xffffffffu;
// Holders of one content tried when looking for the folder another is inside: enough for the
// usual backup beside its original, and it keeps the search linear.
constexpr std::size_t HoldersTried = 4;
constexpr std::size_t DraftsRankedAtOnce = 4096;

// Two independent 64-bit halves: a folder's signature is a sum over its entries, so order
// does not matter and nothing is sorted.
struct Signature {
    // The sums wrap around at 64 bits, which unsigned arithmetic allows. Being sums and not XORs,
    // two equal entries do not cancel out.
    std::uint64_t a = 0, b = 0;
    bool operator==(const Signature& o) const { return a == o.a && b == o.b; }
};

struct SignatureHash {
    std::size_t operator()(const Signature& s) const { return static_cast<std::size_t>(s.a); }
};

// The mixing steps of SplitMix64. Each can be undone, so two different inputs give two different
// outputs; it spreads small numbers such as group indexes over all 64 bits before they are summed.
std::uint64_t Mix(std::uint64_t x) {
    x += 0x9e3779b97f4a7c15ull;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
    return x ^ (x >> 31);
}

Signature NameSignature(std::string_view name, std::uint64_t seed) {
    std::uint64_t a = 0xcbf29ce484222325ull ^ seed, b = 0x84222325cbf29ce4ull ^ Mix(seed);
    for (const char c : name) {
        // Both halves read the byte as unsigned, so a name with bytes from 0x80 up gives the same
        // result whether char is signed or not.
        a = (a ^ static_cast<unsigned char>(c)) * 0x100000001b3ull;
        b = (b ^ static_cast<unsigned char>(c)) * 0x9e3779b97f4a7c15ull + 1;
    }
    return {Mix(a), Mix(b ^ 0x5bd1e995ull)};
}

// One entry of a folder: a file of `content`, or a sub-folder of signature `inner`.
Signature EntrySignature(std::string_view name, const Signature& inner) {
    // The name and what it holds are mixed into one value before the summing. Without that, a
    // folder with x holding content 1 and y holding 2 would match one with x holding 2 and y
    // holding 1.
    const Signature n = NameSignature(name, inner.a);
    return {Mix(n.a ^ inner.b), Mix(n.b + inner.a * 3)};
}

// A folder in the tree, its links being indexes into the node table. Until SumUp has run, the
// counts, bytes, flags and signature cover only what lies directly in the folder; afterwards they
// cover its sub-tree.
struct Node {
    std::string_view path;
    std::uint32_t parent = None;
    std::uint32_t pre = 0, end = 0;  // preorder, its sub-tree being [pre, end)
    std::uint32_t ownFiles = 0;
    std::uint32_t files = 0;   // regular files under it, as the census counted them
    std::uint32_t listed = 0;  // of those, in a group or empty
    std::uint64_t bytes = 0;
    bool whole = true;
    bool holdsProtected = false;
    Signature signature;
    std::uint32_t firstChild = None, lastChild = None, nextSibling = None;
};

// For "/a/b/" the search starts before the last slash, finds the one at 2 and returns "b". For "/"
// the start wraps around to the whole string, the slash at 0 is found and the name is empty.
std::string_view BaseName(std::string_view path) {  // of a path ending with '/'
    const std::size_t cut = path.rfind('/', path.size() - 2);
    return path.substr(cut + 1, path.size() - cut - 2);
}

// "/a/b/" gives "/a/", and "/" gives "/" again, which is why MakeTree checks for a folder that is
// its own parent.
std::string_view ParentPath(std::string_view path) {
    const std::size_t cut = path.rfind('/', path.size() - 2);
    return cut == std::string_view::npos ? std::string_view() : path.substr(0, cut + 1);
}

// An item under a folder: a listed file or an empty one, with what it holds.
struct Item {
    std::uint32_t pre = 0;
    // The index of the file's group, or for an empty file a number past the last group.
    std::uint32_t content = 0;
};

class FolderFinder {
public:
    FolderFinder(const ScanResult& result, const FolderCensus& census)
        : result_(result), census_(census) {
        MakeTree();
        PlaceItems();
        MarkProtectedFolders();
        SumUp();
    }

    std::vector<FolderGroup> Groups(const KeepPriorities& priorities,
                                    const std::vector<std::string>& listedFolders);

private:
    // A group in the making, as node indexes. When `ranked` is false the first node is a container
    // that holds more than the others, so the priorities may not put another in its place.
    struct Draft {
        std::vector<std::uint32_t> nodes;  // the first is kept once chosen
        bool inside = false;               // the first holds all the others'
        bool ranked = false;               // the first to be chosen by priorities
    };

    void MakeTree();
    void PlaceItems();
    void MarkProtectedFolders();
    void SumUp();
    // Whether the whole folder is accounted for: nothing in it but files and walked folders, at
    // least one file, and each file listed. One file left out of the groups makes `listed` smaller
    // than `files` and rules the folder out.
    bool Candidate(std::uint32_t n) const {
        return nodes_[n].whole && nodes_[n].files > 0 && nodes_[n].listed == nodes_[n].files;
    }
    std::vector<std::uint32_t> ContentsUnder(std::uint32_t n) const;
    bool HoldsAll(std::uint32_t g, const std::vector<std::uint32_t>& contents) const;
    std::uint32_t Container(std::uint32_t f, const std::vector<std::uint32_t>& contents) const;
    void Draw();
    void DrawFolder(std::uint32_t n);
    void ReleaseItems();
    void Rank(const KeepPriorities& priorities, const std::vector<std::string>& listedFolders);
    void RankBatch(std::size_t from, std::size_t to, const KeepPriorities& priorities,
                   const std::vector<std::string>& listedFolders);
    std::vector<FolderGroup> Mark() const;

    const ScanResult& result_;
    const FolderCensus& census_;
    std::vector<Node> nodes_;
    std::vector<std::uint32_t> preorder_;  // node at each preorder position
    std::unordered_map<std::string_view, std::uint32_t> nodeAt_;
    std::vector<Item> items_;                 // by preorder
    // Has one entry more than there are contents, so that the range of the last one has an end
    // too.
    std::vector<std::uint32_t> holderStart_;  // content -> its range in holders_
    std::vector<std::uint32_t> holders_;      // preorders, ascending within a content
    std::unordered_map<Signature, std::vector<std::uint32_t>, SignatureHash> alike_;
    std::vector<std::uint8_t> state_;  // by node: 0 free, 1 member, 2 covered
    std::vector<Draft> drafts_;
    // Gives the draft of a container, so that several folders inside the same one end up in one
    // group.
    std::unordered_map<std::uint32_t, std::size_t> insideGroupOf_;  // by container node
    std::vector<bool> protected_;  // by node, from the priorities' result
};

void FolderFinder::MakeTree() {
    for (const CensusFolder& folder : census_.folders) {
        // The key is a view of the census's own string, as is the node's path, so the census must
        // stay unchanged while the finder lives.
        const auto [at, added] =
            nodeAt_.try_emplace(folder.path, static_cast<std::uint32_t>(nodes_.size()));
        if (!added) continue;  // reached again through another listed folder
        Node node;
        node.path = folder.path;
        node.ownFiles = folder.files;
        node.whole = folder.whole;
        nodes_.push_back(std::move(node));
    }
    std::vector<std::uint32_t> roots;
    for (std::uint32_t n = 0; n < nodes_.size(); ++n) {
        const std::string_view path = nodes_[n].path;
        // Done after all nodes are made, because a folder may come before its parent in the
        // census. A folder whose parent was not walked becomes a root.
        const auto parent = nodeAt_.find(ParentPath(path));
        if (parent == nodeAt_.end() || parent->second == n) {
            roots.push_back(n);
        } else {
            Node& up = nodes_[parent->second];
            nodes_[n].parent = parent->second;
            (up.lastChild == None ? up.firstChild : nodes_[up.lastChild].nextSibling) = n;
            up.lastChild = n;
        }
    }
    preorder_.reserve(nodes_.size());
    // A stack of our own instead of recursion, so that deep folders cannot exhaust the call stack.
    std::vector<std::uint32_t> stack;  // each node with the child to visit next beside it
    const auto visit = [this, &stack](std::uint32_t n) {
        nodes_[n].pre = static_cast<std::uint32_t>(preorder_.size());
        preorder_.push_back(n);
        stack.push_back(n);
        stack.push_back(nodes_[n].firstChild);
    };
    for (const std::uint32_t root : roots) {
        visit(root);
        while (!stack.empty()) {
            const std::uint32_t child = stack.back();
            const std::uint32_t n = stack[stack.size() - 2];
            if (child == None) {
                // All the children are done, so the next free position is the end of this
                // sub-tree. For a root with two leaves the ranges are [0, 3), [1, 2) and [2, 3).
                nodes_[n].end = static_cast<std::uint32_t>(preorder_.size());
                stack.resize(stack.size() - 2);
                continue;
            }
            // The next sibling is stored before the visit, which pushes its own pair and so
            // changes what is on top.
            stack.back() = nodes_[child].nextSibling;
            visit(child);
        }
    }
}

Signature ContentSignature(std::uint32_t content) {
    return {Mix(content), Mix(content ^ 0x2545f4914f6cdd1dull)};
}

void Add(Signature& sum, const Signature& more) {
    sum.a += more.a;
    sum.b += more.b;
}

void FolderFinder::PlaceItems() {
    const auto content_count = static_cast<std::uint32_t>(result_.groups.size());
    std::unordered_map<std::string_view, std::uint32_t> emptyId;
    // Looks each folder up once instead of once per file. A folder the census does not have keeps
    // None, and its files are passed over.
    std::vector<std::uint32_t> nodeOf(result_.folders.size(), None);
    for (std::size_t f = 0; f < result_.folders.size(); ++f) {
        const auto at = nodeAt_.find(result_.folders[f]);
        if (at != nodeAt_.end()) nodeOf[f] = at->second;
    }
    for (std::size_t i = 0; i < result_.files.size(); ++i) {
        const ResultFile& file = result_.files[i];
        if (file.stamp.size <= 0 || nodeOf[file.folder] == None) continue;  // empty: the census's
        Node& node = nodes_[nodeOf[file.folder]];
        items_.push_back({node.pre, file.group});
        ++node.listed;
        node.bytes += static_cast<std::uint64_t>(file.stamp.size);
        node.holdsProtected = node.holdsProtected || result_.Protected(i);
        Add(node.signature, EntrySignature(file.name, ContentSignature(file.group)));
    }
    for (const CensusFolder& folder : census_.folders) {
        Node& node = nodes_[nodeAt_.at(folder.path)];
        // Compares addresses, not text: the node's path points into the first census entry of that
        // folder. Taking the empty files of a second entry as well would raise `listed` above
        // `files`, and the folder would no longer be a candidate.
        if (node.path.data() != folder.path.data()) continue;  // a second walk of it
        for (const std::string& name : folder.emptyFiles) {
            // Empty files are told apart by name: with 10 groups the first name gets 10, the next
            // new one 11, and the same name elsewhere gets 10 again. So an empty file is held by
            // another folder only if one of the same name is there.
            const auto [at, added] = emptyId.try_emplace(
                name, content_count + static_cast<std::uint32_t>(emptyId.size()));
            items_.push_back({node.pre, at->second});
            ++node.listed;
            Add(node.signature, EntrySignature(name, ContentSignature(at->second)));
        }
    }
    // Puts the items of a sub-tree side by side, which ContentsUnder relies on, and makes the
    // holders of a content come out ascending, which the search in HoldsAll relies on.
    std::sort(items_.begin(), items_.end(),
              [](const Item& x, const Item& y) { return x.pre < y.pre; });
    const std::size_t contents = content_count + emptyId.size();
    holderStart_.assign(contents + 1, 0);
    // Counts go one place further on, so that the running sum turns them into starts: contents
    // with 2, 0 and 3 items give 0, 2, 2, 5, and content 2 has the range [2, 5).
    for (const Item& item : items_) ++holderStart_[item.content + 1];
    for (std::size_t c = 0; c < contents; ++c) holderStart_[c + 1] += holderStart_[c];
    holders_.resize(items_.size());
    std::vector<std::uint32_t> next(holderStart_.begin(), holderStart_.end() - 1);
    for (const Item& item : items_) holders_[next[item.content]++] = item.pre;
}

// A protected folder may hold only empty files, which no group shows as protected.
void FolderFinder::MarkProtectedFolders() {
    if (result_.ProtectedFolders().empty()) return;
    FolderProtection protection;
    protection.Protect(result_.ProtectedFolders());
    for (Node& node : nodes_)
        if (protection.Covers(node.path)) node.holdsProtected = true;
}

void FolderFinder::SumUp() {
    // Backwards through the preorder, children come before their parents, so a node's sums are
    // complete when they are passed up.
    for (std::size_t k = preorder_.size(); k-- > 0;) {
        Node& node = nodes_[preorder_[k]];
        node.files += node.ownFiles;
        if (node.parent == None) continue;
        Node& parent = nodes_[node.parent];
        parent.files += node.files;
        parent.listed += node.listed;
        parent.bytes += node.bytes;
        parent.whole = parent.whole && node.whole;
        parent.holdsProtected = parent.holdsProtected || node.holdsProtected;
        // A folder's name goes into its parent's signature and not into its own, so copies may
        // have different names while the folders in them may not. An empty sub-folder adds an
        // entry too, and makes a difference.
        Add(parent.signature, EntrySignature(BaseName(node.path), node.signature));
    }
}

std::vector<std::uint32_t> FolderFinder::ContentsUnder(std::uint32_t n) const {
    const auto byPre = [](const Item& item, std::uint32_t pre) { return item.pre < pre; };
    const auto from = std::lower_bound(items_.begin(), items_.end(), nodes_[n].pre, byPre);
    const auto to = std::lower_bound(from, items_.end(), nodes_[n].end, byPre);
    std::vector<std::uint32_t> contents;
    contents.reserve(static_cast<std::size_t>(to - from));
    for (auto it = from; it != to; ++it) contents.push_back(it->content);
    // Sorted to bring duplicates together: a content found several times under the folder needs
    // one copy in the container.
    std::sort(contents.begin(), contents.end());
    contents.erase(std::unique(contents.begin(), contents.end()), contents.end());
    return contents;
}

bool FolderFinder::HoldsAll(std::uint32_t g, const std::vector<std::uint32_t>& contents) const {
    for (const std::uint32_t c : contents) {
        const auto from = holders_.begin() + holderStart_[c];
        const auto to = holders_.begin() + holderStart_[c + 1];
        // Finds the first holder at or after the start of `g`. With holders 3, 9 and 14, a folder
        // [8, 12) finds 9 and holds the content; a folder [4, 9) also finds 9, which is past its
        // end.
        const auto at = std::lower_bound(from, to, nodes_[g].pre);
        if (at == to || *at >= nodes_[g].end) return false;
    }
    return true;
}

// The smallest folder apart from `f` that holds a copy of each of its contents, or None.
std::uint32_t FolderFinder::Container(std::uint32_t f,
                                      const std::vector<std::uint32_t>& contents) const {
    if (contents.empty()) return None;
    const auto holdersOf = [this](std::uint32_t c) {
        return holderStart_[c + 1] - holderStart_[c];
    };
    // A container must hold every content, so it must hold this one; starting from the content
    // with the fewest holders leaves the fewest places to try.
    const std::uint32_t rarest = *std::min_element(
        contents.begin(), contents.end(),
        [&](std::uint32_t x, std::uint32_t y) { return holdersOf(x) < holdersOf(y); });
    const Node& inner = nodes_[f];
    std::size_t tried = 0;
    for (std::uint32_t h = holderStart_[rarest]; h < holderStart_[rarest + 1]; ++h) {
        const std::uint32_t pre = holders_[h];
        // Copies inside `f` itself are passed over before the count, so they do not use up the
        // tries.
        if (pre >= inner.pre && pre < inner.end) continue;
        if (tried++ == HoldersTried) break;
        // Climbs from the holder's folder, so the first folder that holds everything is the
        // smallest on that way up. Once a folder contains `f` all those above it do too, so the
        // climb ends.
        for (std::uint32_t g = preorder_[pre]; g != None; g = nodes_[g].parent) {
            if (nodes_[g].pre <= inner.pre && inner.pre < nodes_[g].end) break;  // holds f
            if (HoldsAll(g, contents)) return g;
        }
    }
    return None;
}

void FolderFinder::Draw() {
    // The table must be complete before the first folder is drawn, since DrawFolder takes a lone
    // entry to mean that there is no copy.
    for (const std::uint32_t n : preorder_)
        if (Candidate(n)) alike_[nodes_[n].signature].push_back(n);
    state_.assign(nodes_.size(), 0);
    // In preorder a parent's state is settled before its children are reached, so a folder under a
    // member becomes covered instead of making a group of its own.
    for (const std::uint32_t n : preorder_) {
        if (state_[n] != 0) continue;
        const std::uint32_t parent = nodes_[n].parent;
        if (parent != None && state_[parent] != 0) {
            state_[n] = 2;
        } else if (Candidate(n)) {
            DrawFolder(n);
        }
    }
}

void FolderFinder::DrawFolder(std::uint32_t n) {
    const std::vector<std::uint32_t>& copies = alike_[nodes_[n].signature];
    if (copies.size() > 1) {
        drafts_.push_back({copies, false, true});
        // A copy that is already covered stays covered but is still in the draft; Mark then finds
        // it nested and does not offer it.
        for (const std::uint32_t m : copies)
            if (state_[m] == 0) state_[m] = 1;
        return;
    }
    const std::uint32_t g = Container(n, ContentsUnder(n));
    if (g == None) return;
    state_[n] = 1;
    // Inside each other: a copy by other names, of which the priorities keep one.
    if (Candidate(g) && state_[g] == 0 && HoldsAll(n, ContentsUnder(g))) {
        state_[g] = 1;
        drafts_.push_back({{n, g}, true, true});
        return;
    }
    // The number offered is the index the new draft will get; if the container has a draft
    // already, its old index is returned. The container's state is not changed, so it can still be
    // drawn into a group itself.
    const auto [at, added] = insideGroupOf_.try_emplace(g, drafts_.size());
    if (added) drafts_.push_back({{g}, true, false});
    drafts_[at->second].nodes.push_back(n);
}

// Swapping with an empty container gives the memory back, which clear() need not do.
// ContentsUnder, HoldsAll and Container cannot be used after this.
void FolderFinder::ReleaseItems() {
    std::vector<Item>().swap(items_);
    std::vector<std::uint32_t>().swap(holderStart_);
    std::vector<std::uint32_t>().swap(holders_);
    decltype(alike_)().swap(alike_);
    decltype(nodeAt_)().swap(nodeAt_);
    decltype(insideGroupOf_)().swap(insideGroupOf_);
}

// A batch of drafts at a time, so that the stand-ins take little room.
void FolderFinder::Rank(const KeepPriorities& priorities,
                        const std::vector<std::string>& listedFolders) {
    protected_.assign(nodes_.size(), false);
    for (std::size_t from = 0; from < drafts_.size(); from += DraftsRankedAtOnce)
        RankBatch(from, std::min(drafts_.size(), from + DraftsRankedAtOnce), priorities,
                  listedFolders);
}

void FolderFinder::RankBatch(std::size_t from, std::size_t to, const KeepPriorities& priorities,
                             const std::vector<std::string>& listedFolders) {
    ScanResult standIns;  // one file per folder, named as the folder, in it
    standIns.Protect(result_.ProtectedFolders());
    for (std::size_t d = from; d < to; ++d) {
        standIns.StartGroup(0);
        for (const std::uint32_t n : drafts_[d].nodes) {
            ResultFile file;
            file.name = BaseName(nodes_[n].path);
            standIns.AddFile(nodes_[n].path, std::move(file));
        }
    }
    const std::vector<std::uint32_t> moved = OrderCopies(standIns, priorities, listedFolders);
    std::size_t i = 0;
    for (std::size_t d = from; d < to; ++d) {
        Draft& draft = drafts_[d];
        std::size_t kept = 0;
        for (std::size_t k = 0; k < draft.nodes.size(); ++k, ++i) {
            // Must come before the swap below, because `moved` follows the order in which the
            // nodes were added.
            if (standIns.Protected(moved[i])) protected_[draft.nodes[k]] = true;
            if (moved[i] == standIns.groups[d - from].begin) kept = k;
        }
        // With nodes 4, 7 and 9 and the third one kept, the draft becomes 9, 7, 4; Mark sorts the
        // rest by path later.
        if (draft.ranked) std::swap(draft.nodes[0], draft.nodes[kept]);
    }
}

std::vector<FolderGroup> FolderFinder::Mark() const {
    // A group whose kept folder lies inside another group's kept folder K, its other folders
    // lying in K too, only repeats what K's group says; keeping its folder would keep one
    // that is inside K from being checked.
    std::unordered_map<std::uint32_t, std::vector<std::size_t>> otherIn;  // node: drafts
    for (std::size_t d = 0; d < drafts_.size(); ++d)
        for (std::size_t k = 1; k < drafts_[d].nodes.size(); ++k)
            otherIn[drafts_[d].nodes[k]].push_back(d);
    // Strictly inside: a folder is not under itself.
    const auto under = [&](std::uint32_t n, std::uint32_t folder) {
        return nodes_[folder].pre < nodes_[n].pre && nodes_[n].pre < nodes_[folder].end;
    };
    std::vector<bool> listed(drafts_.size(), true);
    for (std::size_t d = 0; d < drafts_.size(); ++d) {
        const auto in = otherIn.find(drafts_[d].nodes[0]);
        if (in == otherIn.end()) continue;
        for (const std::size_t e : in->second) {
            // A group is dropped when its first folder is one of the others in group `e` and all
            // its own others lie under the first of `e`. One of them lying elsewhere is enough to
            // keep the group.
            const std::uint32_t holder = drafts_[e].nodes[0];
            if (std::all_of(drafts_[d].nodes.begin() + 1, drafts_[d].nodes.end(),
                            [&](std::uint32_t n) { return under(n, holder); }))
                listed[d] = false;
        }
    }
    std::vector<bool> kept(nodes_.size(), false), holdsKept(nodes_.size(), false);
    for (std::size_t d = 0; d < drafts_.size(); ++d)
        if (listed[d]) kept[drafts_[d].nodes[0]] = true;
    // Marks the folders above each kept one, as removing any of them would remove it too. The
    // climb stops at a marked folder, since those above it were marked with it.
    for (std::size_t d = 0; d < drafts_.size(); ++d)
        for (std::uint32_t a = nodes_[drafts_[d].nodes[0]].parent;
             listed[d] && a != None && !holdsKept[a]; a = nodes_[a].parent)
            holdsKept[a] = true;
    const auto nested = [&](std::uint32_t n) {  // in a kept folder, or in one listed
        for (std::uint32_t a = nodes_[n].parent; a != None; a = nodes_[a].parent)
            if (kept[a] || state_[a] == 1) return true;
        return false;
    };
    std::vector<FolderGroup> groups;
    groups.reserve(drafts_.size());
    for (std::size_t d = 0; d < drafts_.size(); ++d) {
        if (!listed[d]) continue;
        const Draft& draft = drafts_[d];
        FolderGroup group;
        for (const std::uint32_t n : draft.nodes) {
            const Node& node = nodes_[n];
            FolderMember member;
            member.path = std::string(node.path);
            member.relation = group.members.empty() ? FolderRelation::Kept
                              : draft.inside        ? FolderRelation::Inside
                                                    : FolderRelation::Copy;
            // The first reason that applies is given. A folder kept in one listed group is held
            // back in the others as well, and an empty reason means the folder is checked.
            member.notOffered = kept[n]        ? "it stays in a group"
                                : holdsKept[n] ? "it holds a folder that stays"
                                : node.holdsProtected || protected_[n]
                                    ? "it is protected or holds a protected file"
                                : nested(n) ? "it lies in a listed folder"
                                            : "";
            member.checked = member.notOffered.empty();
            member.bytes = node.bytes;
            member.files = node.files;
            group.members.push_back(std::move(member));
        }
        // Starts at the second member, so that the kept one stays first.
        std::sort(group.members.begin() + 1, group.members.end(),
                  [](const FolderMember& x, const FolderMember& y) { return x.path < y.path; });
        groups.push_back(std::move(group));
    }
    std::sort(groups.begin(), groups.end(), [](const FolderGroup& x, const FolderGroup& y) {
        // Groups that free the most come first, equal ones by the path of the kept folder.
        const std::uint64_t bx = x.BytesToFree(), by = y.BytesToFree();
        return bx != by ? bx > by : x.members[0].path < y.members[0].path;
    });
    return groups;
}

std::vector<FolderGroup> FolderFinder::Groups(const KeepPriorities& priorities,
                                              const std::vector<std::string>& listedFolders) {
    Draw();
    // What only the drawing needs goes before the priorities take their share.
    ReleaseItems();
    Rank(priorities, listedFolders);
    return Mark();
}

}  // namespace

std::uint64_t FolderGroup::BytesToFree() const {
    std::uint64_t bytes = 0;
    for (const FolderMember& member : members)
        if (member.checked) bytes += member.bytes;
    return bytes;
}

// Kept and a value outside the enum both give "kept".
const char* RelationWord(FolderRelation relation) {
    switch (relation) {
        case FolderRelation::Copy:
            return "copy";
        case FolderRelation::Inside:
            return "inside";
        default:
            return "kept";
    }
}

// The finder refers to `result` and `census` only during the call; the groups returned have their
// own copies of the paths.
std::vector<FolderGroup> FindFolderGroups(const ScanResult& result, const FolderCensus& census,
                                          const KeepPriorities& priorities,
                                          const std::vector<std::string>& listedFolders) {
    return FolderFinder(result, census).Groups(priorities, listedFolders);
}

}  // namespace vz
