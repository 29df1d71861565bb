// The dialogs of the page's map legend, title and scale bar: each edits a copy of the element's
// settings record joined with the element's frame (present, framed, frame style), and only OK
// puts the copy back into the page and marks the project modified.
#pragma once

/// Whether a run repaints its element after OK.
enum class ElementRepaint : bool
{
    No = false,
    Yes = true,
};

/// Run the modal dialog of the map legend, the title or the scale bar over the page's own record
/// and element. 1 after OK (the record and the element's frame changed, the project marked
/// modified and, with the repaint request, the element invalidated: the legend and the scale bar
/// by the frame their element names, the title always by the title's frame); 0 after Cancel,
/// with nothing changed.
int ThmRunLegendDialog(ElementRepaint repaint);
int ThmRunTitleDialog(ElementRepaint repaint);
int ThmRunScaleDialog(ElementRepaint repaint);
