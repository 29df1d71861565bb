// Grids whose check boxes stand in the middle of their cells, under their column's heading.
#pragma once

#include <QStyle>

/// The application's style, except that the check box of a cell without text or picture lies in
/// the middle of the cell, and its focus frame around the whole cell; for text cells nothing
/// changes. Drawing and the click on the box both ask the style, so they agree. Set it on an item
/// view (`setStyle`); one instance serves every view and lives as long as the application.
QStyle* CentredCheckStyle();
