// What tests of the aligner set up by hand: the area and how the layout chooses rows and columns.
// Made over an aligner, it names that aligner's fields. Program code never includes this. Frame
// thread, as the component.
#pragma once

#include "components/ui-comp-aligner.h"

struct UICompAlignerTestAccess {
    explicit UICompAlignerTestAccess(UICompAligner &a)
        : area_width(a.area_width_), area_height(a.area_height_),
          automatic_area_width(a.automatic_area_width_),
          automatic_area_height(a.automatic_area_height_), min_padding(a.min_padding_),
          fixed_num_rows(a.fixed_num_rows_), fixed_num_columns(a.fixed_num_columns_) {}

    float &area_width;
    float &area_height;
    bool &automatic_area_width;
    bool &automatic_area_height;
    const float &min_padding;
    int32_t &fixed_num_rows;
    int32_t &fixed_num_columns;
};
