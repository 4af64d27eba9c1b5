#!/usr/bin/env python3
# Reads a TECPLOT file with VTK's reader and prints one line per zone: its title, point and
# cell counts, then each variable's range as name=min:max.
import sys

from vtkmodules.vtkIOGeometry import vtkTecplotReader

r = vtkTecplotReader()
r.SetFileName(sys.argv[1])
r.Update()
out = r.GetOutput()
print("blocks", out.GetNumberOfBlocks())
for b in range(out.GetNumberOfBlocks()):
    block = out.GetBlock(b)
    name = out.GetMetaData(b).Get(out.NAME()) if out.HasMetaData(b) else ""
    line = [name, str(block.GetNumberOfPoints()), str(block.GetNumberOfCells())]
    pd = block.GetPointData()
    for a in range(pd.GetNumberOfArrays()):
        arr = pd.GetArray(a)
        lo, hi = arr.GetRange()
        line.append("%s=%g:%g" % (arr.GetName(), lo, hi))
    print("|".join(line))
