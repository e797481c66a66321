#!/usr/bin/octave-cli -qfH
## ComputeSVD.m - solves one iteration's linearised system for Stratovel.
##
## Usage (from the directory that holds the exchange files):
##   ./ComputeSVD.m MatA.csv VectB.csv LAMBDA
##
## MatA.csv   header "U<TAB>R<TAB>H<TAB>A" (unknowns, equations, thickness
##            unknowns, arrivals), then R lines of U coefficients, each
##            followed by a TAB. A source tied to a receiver (the setting
##            StationTieDistance) has no thickness columns of its own.
## VectB.csv  R, then one data value per line.
## LAMBDA     the regularisation: 0 for minimum-norm truncated least squares,
##            otherwise the Tikhonov damping parameter.
##
## Writes, in the working directory and in this order:
##   VectX.csv      one solved unknown per line;
##   VectX_std.csv  per unknown a line "index<TAB>standard deviation"
##                  (index counted from 1);
##   rms.csv        the root mean square of the residuals A*x - b over all
##                  equations.
## rms.csv is written last, so a script that fails half-way never leaves a
## complete set behind. Any error ends Octave with a non-zero status.
##
## Method. With the economy SVD A = U*S*V', the damped least-squares solution
## is x = V * diag(f) * U' * b with filter factors
##   f = 1/s for s above the rank tolerance, 0 below it     (LAMBDA = 0),
##   f = s / (s^2 + LAMBDA^2)                                (LAMBDA > 0).
## The rank tolerance is the one of rank() and pinv(): max(size(A)) times the
## spacing of doubles at the largest singular value.
## The standard deviations are the square roots of the diagonal of the model
## covariance for unit data variance, V * diag(f.^2) * V', scaled by the
## residual variance sum(r.^2) / dof. dof is the number of equations that say
## something, E, minus the rank (LAMBDA = 0) or minus the trace of the
## resolution matrix, sum(s.^2 ./ (s.^2 + LAMBDA^2)) (LAMBDA > 0), and at
## least 1. An equation with no coefficient and a datum of 0 (a direct-wave
## arrival) reads 0 = 0: it leaves no residual and is not counted in E.

args = argv ();
if (numel (args) < 3)
  error ("ComputeSVD: usage: ComputeSVD.m MatA.csv VectB.csv LAMBDA");
endif
matrix_file = args{1};
vector_file = args{2};
lambda = str2double (args{3});
if (! isfinite (lambda) || lambda < 0)
  error ("ComputeSVD: the regularisation '%s' is not a number >= 0", args{3});
endif

## The matrix: a header line of four counts, then U*R numbers. The body is
## read in one piece and parsed by sscanf, which treats TABs and line ends
## alike as separators (so the trailing TAB of every row does no harm) and is
## much faster than fscanf on a file of tens of millions of fields.
fid = fopen (matrix_file, "r");
if (fid < 0)
  error ("ComputeSVD: cannot open %s", matrix_file);
endif
header = fgetl (fid);
body = fread (fid, Inf, "*char").';
fclose (fid);
counts = [];
if (ischar (header))
  counts = sscanf (header, "%d");
endif
if (numel (counts) != 4 || any (counts < 0))
  error ("ComputeSVD: %s does not start with four counts", matrix_file);
endif
nu = counts(1);
nr = counts(2);
values = sscanf (body, "%f");
clear body;
if (numel (values) != nu * nr)
  error ("ComputeSVD: %s holds %d coefficients, expected %d x %d",
         matrix_file, numel (values), nr, nu);
endif
## The file is row by row; Octave fills column by column.
A = reshape (values, nu, nr).';
clear values;

fid = fopen (vector_file, "r");
if (fid < 0)
  error ("ComputeSVD: cannot open %s", vector_file);
endif
nb = fscanf (fid, "%d", 1);
b = fscanf (fid, "%f");
fclose (fid);
if (isempty (nb) || nb != nr || numel (b) != nr)
  error ("ComputeSVD: %s does not hold %d data values", vector_file, nr);
endif
b = b(:);

if (nu == 0 || nr == 0)
  ## Nothing to solve: no unknowns leave the whole data as residual, no
  ## equations leave every unknown undetermined at 0.
  x = zeros (nu, 1);
  sd = zeros (nu, 1);
  r = A * x - b;
else
  ## The divide-and-conquer driver is several times faster than the default
  ## on systems of thousands of rows and columns.
  svd_driver ("gesdd");
  informative = nnz (any (A, 2) | b != 0);
  [Us, S, V] = svd (A, "econ");
  s = diag (S);
  clear S;
  ## gesdd can fail to converge on rank-deficient systems and then returns
  ## NaN factors without an error; the QR-iteration driver is slower but
  ## does converge.
  if (! (all (isfinite (s)) && all (isfinite (Us(:))) && all (isfinite (V(:)))))
    svd_driver ("gesvd");
    [Us, S, V] = svd (A, "econ");
    s = diag (S);
    clear S;
  endif
  if (lambda == 0)
    tol = max (size (A)) * eps (max (s));
    kept = s > tol;
    f = zeros (size (s));
    f(kept) = 1 ./ s(kept);
    dof = informative - nnz (kept);
  else
    f = s ./ (s .^ 2 + lambda ^ 2);
    dof = informative - sum (s .^ 2 ./ (s .^ 2 + lambda ^ 2));
  endif
  x = V * (f .* (Us' * b));
  clear Us;
  r = A * x - b;
  residual_variance = sum (r .^ 2) / max (dof, 1);
  ## diag (V * diag (f.^2) * V') without forming the U x U matrix.
  sd = sqrt ((V .^ 2) * (f .^ 2) * residual_variance);
endif

if (nr > 0)
  rms = sqrt (mean (r .^ 2));
else
  rms = 0;
endif

if (! all (isfinite ([x; sd; rms])))
  error ("ComputeSVD: the solution is not finite");
endif

fid = fopen ("VectX.csv", "w");
if (fid < 0)
  error ("ComputeSVD: cannot write VectX.csv");
endif
if (nu > 0)   # fprintf prints its template once even for no values
  fprintf (fid, "%.17g\n", x);
endif
fclose (fid);

fid = fopen ("VectX_std.csv", "w");
if (fid < 0)
  error ("ComputeSVD: cannot write VectX_std.csv");
endif
if (nu > 0)
  fprintf (fid, "%d\t%.17g\n", [1:nu; sd.']);
endif
fclose (fid);

fid = fopen ("rms.csv", "w");
if (fid < 0)
  error ("ComputeSVD: cannot write rms.csv");
endif
fprintf (fid, "%.17g\n", rms);
fclose (fid);
