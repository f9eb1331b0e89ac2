// Shared pieces of the list-view tests: rows that count their own lives and
// what the list tells them, and the three-column list the program builds.
#pragma once

#include <BetterScrollView.h>
#include <CLVColumn.h>
#include <CLVEasyItem.h>
#include <ColumnListView.h>

#include <string>
#include <vector>

namespace pelk::test {

// A row that counts how many of its kind are alive and records the width
// changes the list tells it about.
class CountedRow : public CLVEasyItem {
public:
	explicit CountedRow(const char* host = "", const char* fresh = "", const char* total = "")
		: CLVEasyItem(0, false, false, 0.0)
	{
		alive++;
		SetColumnContent(0, host, true);
		SetColumnContent(1, fresh, true);
		SetColumnContent(2, total, true);
	}
	~CountedRow() override { alive--; }

	void ColumnWidthChanged(int32 column, float width, ColumnListView* view) override
	{
		told.push_back({column, width});
		CLVEasyItem::ColumnWidthChanged(column, width, view);
	}

	struct Told {
		int32 column;
		float width;
	};
	std::vector<Told> told;
	static inline int alive = 0;
};

const BRect kListFrame(5, 25, 195, 325);
const uint32 kListFlags = B_WILL_DRAW | B_FRAME_EVENTS | B_NAVIGABLE;

// The server list: "Server" 105 (min 100, cut label, rows told), "New" 40
// (min 40), "Total" 45 (min 40), inside a fancy border.
inline ColumnListView*
makeServerList(BView** container)
{
	ColumnListView* list =
		new ColumnListView(kListFrame, container, NULL, B_FOLLOW_TOP_BOTTOM, kListFlags,
			B_SINGLE_SELECTION_LIST, false, false, false, false, B_FANCY_BORDER, be_plain_font);
	list->AddColumn(new CLVColumn("Server", 105, CLV_HEADER_TRUNCATE | CLV_TELL_ITEMS_WIDTH, 100));
	list->AddColumn(new CLVColumn("New", 40, 0, 40));
	list->AddColumn(new CLVColumn("Total", 45, 0, 40));
	return list;
}

inline std::vector<int32>
displayOrder(const ColumnListView* list)
{
	std::vector<int32> order(list->CountColumns());
	list->GetDisplayOrder(order.data());
	return order;
}

}  // namespace pelk::test
