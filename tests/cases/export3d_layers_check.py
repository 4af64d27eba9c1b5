#!/usr/bin/env python3
"""Checks the TECPLOT, TRANSFER and netCDF exports of export3d_layers.pde against the known
field U = x + 2y + 3z on the box [0,1] x [0,1] x [0,1] with layers bounded by z = 0, 0.4,
0.7 and 1: the cells of each export fill every layer's volume (0.4, 0.3, 0.3), every node
and grid value is the field, and the TECPLOT file holds the linear pieces of the TRANSFER file's cells.
Prints each fault and exits 1 when there is one.

Usage (in the run's folder): export3d_layers_check.py TECPLOT TRANSFER NETCDF
"""
import sys

LAYERS = (0.0, 0.4, 0.7, 1.0)
PIECES = {8: 1, 9: 8}  # linear pieces of a TECPLOT cell by basis code (4- and 10-node)
TOL = 1e-5
# TECPLOT numbers carry six digits ("%g"): a value near 6 is rounded by up to 5e-6, on top
# of the mesh's quantization shift of about 1e-6 in each coordinate.
TECPLOT_TOL = 2e-5
faults = []


def field(x, y, z):
    return x + 2 * y + 3 * z


def volume(a, b, c, d):
    u = [b[k] - a[k] for k in range(3)]
    v = [c[k] - a[k] for k in range(3)]
    w = [d[k] - a[k] for k in range(3)]
    return abs(u[0] * (v[1] * w[2] - v[2] * w[1]) - u[1] * (v[0] * w[2] - v[2] * w[0])
               + u[2] * (v[0] * w[1] - v[1] * w[0])) / 6


def layer_of(tet):
    z = sum(p[2] for p in tet) / 4
    for k in range(1, len(LAYERS)):
        if z < LAYERS[k]:
            return k - 1
    return len(LAYERS) - 2


def check_cover(what, tets):
    """tets: the corner points of every (sub)tetrahedron."""
    filled = [0.0] * (len(LAYERS) - 1)
    for t in tets:
        filled[layer_of(t)] += volume(*t)
    for k, v in enumerate(filled):
        want = LAYERS[k + 1] - LAYERS[k]
        if abs(v - want) > TOL:
            faults.append(f"{what}: the cells of layer {k + 1} fill {v:.8g}, not {want:g}")


def check_values(what, points, tol=TOL):
    """points: (x, y, z, u) of every node."""
    worst = max((abs(u - field(x, y, z)), (x, y, z, u)) for x, y, z, u in points)
    if worst[0] > tol:
        x, y, z, u = worst[1]
        faults.append(f"{what}: U({x:g}, {y:g}, {z:g}) = {u:.10g}, not {field(x, y, z):.10g}")


def tecplot(path):
    import vtk
    from vtk.util.numpy_support import vtk_to_numpy
    reader = vtk.vtkTecplotReader()
    reader.SetFileName(path)
    reader.Update()
    blocks = reader.GetOutput()
    tets, points = [], []
    for b in range(blocks.GetNumberOfBlocks()):
        grid = blocks.GetBlock(b)
        if grid is None or grid.GetNumberOfPoints() == 0:
            continue
        xyz = vtk_to_numpy(grid.GetPoints().GetData())
        u = vtk_to_numpy(grid.GetPointData().GetArray("U"))
        points += [(p[0], p[1], p[2], v) for p, v in zip(xyz.tolist(), u.tolist())]
        for c in range(grid.GetNumberOfCells()):
            ids = grid.GetCell(c).GetPointIds()
            tets.append([xyz[ids.GetId(k)].tolist() for k in range(4)])
    if not tets:
        faults.append(f"{path}: no cells")
        return 0
    check_cover(path, tets)
    check_values(path, points, TECPLOT_TOL)
    return len(tets)


def transfer(path):
    words = open(path).read().split("}", 1)[1].splitlines()
    at = next(i for i, l in enumerate(words) if l.strip().endswith("DIMENSIONS"))
    dims = int(words[at].split()[0])
    dof = int(next(l for l in words if l.strip().endswith("DOF")).split()[0])
    nvars = int(next(l for l in words if l.strip().endswith("VARIABLES")).split()[0])
    at = next(i for i, l in enumerate(words) if l.strip().endswith("NODES"))
    tets, points, blocks = [], [], 0
    while True:
        n = int(words[at].split()[0])
        if n <= 0:
            break
        blocks += 1
        nodes = [[float(w) for w in words[at + 1 + k].split()] for k in range(n)]
        if any(len(p) != dims + nvars for p in nodes):
            faults.append(f"{path}: a node line of block {blocks} has not {dims + nvars} numbers")
            return 0
        points += [(p[0], p[1], p[2], p[3]) for p in nodes]
        at += 1 + n
        cells = int(words[at].split()[0])
        for k in range(cells):
            ids = [int(w) for w in words[at + 1 + k].split()[1:1 + dof]]
            tets.append([nodes[i - 1][:3] for i in ids[:4]])
        at += 1 + cells
    if at != len(words) - 1:
        faults.append(f"{path}: {len(words) - 1 - at} lines after the closing 0 NODES")
    check_cover(path, tets)
    check_values(path, points)
    basis = int(next(l for l in words if l.strip().endswith("BASIS")).split()[0])
    return len(tets) * PIECES.get(basis, 0)


def netcdf(path):
    import netCDF4
    with netCDF4.Dataset(path) as f:
        f.set_auto_mask(False)
        x, y, z = (f.variables[n][:].tolist() for n in ("X", "Y", "Z"))
        u = f.variables["U"][:]
        if len(x) < 2 or min(x) > TOL or max(z) < 1 - TOL:
            faults.append(f"{path}: the grid does not span the box")
        worst = 0.0
        for i, xi in enumerate(x):
            for j, yj in enumerate(y):
                for k, zk in enumerate(z):
                    worst = max(worst, abs(float(u[i, j, k]) - field(xi, yj, zk)))
        if worst > TOL:
            faults.append(f"{path}: a grid value is off the field by {worst:.3g}")


def main(tec, xfr, cdf):
    pieces = tecplot(tec)
    want = transfer(xfr)
    if pieces != want:
        faults.append(f"{tec} holds {pieces} linear pieces, the cells of {xfr} {want}")
    netcdf(cdf)
    for f in faults:
        print(f)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:4]))
